// The upload dialog's state, kept while the dialog is open.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "Cfgload.h"

// One description to fetch: the unit that has it, its id and the unit's type
// (255 once the fetch failed).
struct DescriptionWork {
    int node = 0;
    std::string desId;
    int type = 0;
};

struct UploadDialogState {
    HWND dialog = nullptr;
    int state = 1;
    int network = 256;
    bool connected = false;
    int connectedNetwork = 256;
    GlobalStructHandle connectHandle = 0;
    GlobalStructHandle netHandle = 0;
    GlobalStructHandle slots[5] = {};
    int cursor = 0;
    uint8_t versions[kNodes] = {};
    bool readFlags[kNodes] = {};
    uint16_t checksum = 0;
    int gatewayMajor = 0;
    bool versionFailure = false;
    bool versionsAbandoned = false;  // no more version requests after a failure
    bool busy = false, cancel = false;
    int busyCounter = 0;
    HICON icons[9] = {};
    int rememberedLine = -1;
    bool received = false;
    bool passwordOff = false;  // the network's area password is switched off for this run
    int job = 0;
    int kept = 0;  // rows of the system-manager upload kept in `result`
    UploadResult result;
    NETCNF selected{};
    NetworkConfigRecord config{};
    std::vector<DescriptionWork> work;  // one entry per description id
    size_t workIndex = 0;
    int workNetwork = 0;
    GlobalStructHandle desHandle = 0;
};

// Actions 18, 19 and 20: the ID-code, description connect and deletion dialogs.
void RunMaintenanceAction(HWND dialog, int action);

// The busy icon's next picture.
void StepUploadAnimation(HWND dialog);
// Whether a description has rows (of the type, when one is given).
bool DescriptionHasRows(const std::string& desId, int type = -1);
// The report of the network's units whose description is still missing.
void ReportMissingDescriptionsOf(HWND dialog, int network);
// Reads the description of a system-manager unit (36 a device, 37 the system
// manager itself) through its system manager. Its rows arrive as
// WM_UPLOAD_RECORD 16 and its end as WM_UPLOAD_DONE 16; a system manager
// that cannot be reached gets the failure answer of 2001 posted.
void FetchSystemManagerDescription(HWND dialog, const NETCNF& unit, int network);
