// The upload dialog's network upload from a system manager over IP: the
// devices the core library reports are listed and kept, and replace the
// stored rows of the network once the user agrees.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Cfgload.h"
#include "ConfigUpload.h"
#include "ModelCheck.h"
#include "NetcnfAccess.h"
#include "SCLiveData.h"
#include "ServiceMessage.h"
#include "UploadDialogState.h"
#include "VNETCNF.h"
#include "ZR32.h"

namespace {

void PostUploadFailure(HWND dialog, WORD code = kReqNetConfig) {
    PostMsgLong(dialog, WM_SVC_ANSWER, WindowWord(g_Dispatcher), SvcHalves(0, code));
}

// The first VNETCNF row of the system managers a condition names.
bool ReadManagerRow(const char* condition, VNETCNF& row) {
    DbExRequest q{};
    q.iSqlMode = 1;
    std::snprintf(q.szSqlTail, sizeof q.szSqlTail, "%s GROUP BY vn_u_vna_uVirAddr ORDER BY vn_u_vna_uVirAddr ASC",
                  condition);
    return DbGetCEx("VNETCNF", 0, nullptr, 0, &row, sizeof row, DbOpGetLessOrEqual, 0, &q) == 0;
}

bool ReadSystemManager(int network, int subnet, int domain, VNETCNF& row) {
    char condition[200];
    std::snprintf(condition, sizeof condition,
                  "where vn_MsgType = 37 AND vn_u_vnag_uGrp3 = %03d AND vn_u_vnag_uGrp2 = %03d AND vn_u_vnag_uGrp1 = "
                  "%03d AND vn_u_vnag_uGrp4 = %d",
                  network, subnet, domain, 1001);
    return ReadManagerRow(condition, row);
}

std::string HostOf(const VNETCNF& manager) { return Trimmed(manager.ro_szNo, sizeof manager.ro_szNo); }

void ShowConnectionError() { MessageBox(nullptr, CfgText(742).c_str(), CfgText(743).c_str(), MB_OK | MB_TOPMOST); }

void ShowFetching(HWND dialog, const char* zrcId, size_t width) {
    StepUploadAnimation(dialog);
    const std::string status = CfgText(521) + " " + Trimmed(zrcId, width);
    SetDlgItemText(dialog, IDC_STATUS, status.c_str());
}

// The descriptions the system manager's devices and the system manager
// itself lack, read one id at a time while the network upload runs.
void UploadMissingDescriptions(HWND dialog, const VNETCNF& manager, int network) {
    UploadDialogState& s = Upload();
    const std::string host = HostOf(manager);
    const unsigned va = manager.vn_u_vna_uVirAddr;
    char condition[200];
    std::snprintf(condition, sizeof condition,
                  "where szZRCId <> '' AND iUsType = 36 AND uVirAddr = %u AND szSysAdr like '%03d:%%' "
                  "ORDER BY szZRCId, szSysAdr",
                  va, network);
    std::string last;
    for (const NETCNF& device : netcnf::Rows(condition)) {
        const std::string zrcId = Trimmed(device.szZRCId, sizeof device.szZRCId);
        if (zrcId == last) continue;  // one read per id
        last = zrcId;
        if (!DescriptionHasRows(Trimmed(device.szDesId, sizeof device.szDesId), device.iUSType)) {
            ShowFetching(dialog, device.szZRCId, sizeof device.szZRCId);
            SetDlgItemText(dialog, IDCANCEL, CfgText(710).c_str());
            if (s.cancel) {
                SetDlgItemText(dialog, IDC_STATUS, CfgText(710).c_str());
                return;
            }
            Upload_ReadGenericDescription(dialog, device.wNetCnfCheckSum, host.c_str(), zrcId.c_str());
        }
        PumpWaitingMessages();
    }
    char own[80];
    std::snprintf(own, sizeof own, "where iUsType = 37 AND uVirAddr = %u", va);
    NETCNF manager37{};
    if (netcnf::Row(own, manager37) &&
        !DescriptionHasRows(Trimmed(manager37.szDesId, sizeof manager37.szDesId), manager37.iUSType)) {
        ShowFetching(dialog, manager37.szZRCId, sizeof manager37.szZRCId);
        if (!s.cancel)
            Upload_ReadNonGenericDescription(dialog, network, host.c_str(),
                                             Trimmed(manager37.szDesId, sizeof manager37.szDesId).c_str());
    }
    ReportMissingDescriptionsOf(dialog, network);
}

// Replaces the stored devices of the network by the kept rows, in one transaction.
bool SaveKeptRows(HWND dialog) {
    UploadDialogState& s = Upload();
    if (s.kept == 0) return true;
    const NETCNF& first = s.result.rows[0];
    char pattern[16];
    std::snprintf(pattern, sizeof pattern, "%03d:%%", s.network);
    // The reported rows carry domain and subnet as numbers; the table keeps them as "01" and "002".
    char place[80];
    std::snprintf(place, sizeof place, " AND DomainAdr = '%02d' AND SubNetAdr = '%03d'",
                  std::atoi(Trimmed(first.DomainAdr, sizeof first.DomainAdr).c_str()),
                  std::atoi(Trimmed(first.SubNetAdr, sizeof first.SubNetAdr).c_str()));
    const std::string condition =
        "where szSysAdr like " + zrsql::QuoteText(pattern) + place + " AND (iUsType = 36 OR iUsType = 37)";
    short failed = 0;
    const bool ok = netcnf::InTransaction([&] {
        const short del = netcnf::Delete(condition);
        if (del != 0 && del != DbStatusNoRow && del != DbStatusNoFurtherRow) return failed = del, false;
        for (int i = 0; i < s.kept; ++i) {
            NETCNF row = s.result.rows[i];
            if (const short st = DbInsertC("NETCNF", 0, &row, sizeof row)) return failed = st, false;
        }
        return true;
    });
    if (!ok) {
        char text[200];
        std::snprintf(text, sizeof text, "%s NETCNF (%s = %d) !!!", CfgText(512).c_str(), CfgText(507).c_str(),
                      failed ? failed : 1);
        CfgMessageBox(dialog, text, MB_OK | MB_ICONWARNING);
    }
    return ok;
}

}  // namespace

void StartSystemManagerUpload(HWND dialog) {
    UploadDialogState& s = Upload();
    s.received = false;
    s.kept = 0;
    s.result = UploadResult{};
    s.result.network = s.network;
    const int domain = UploadDomain(), subnet = UploadSubnet();
    VNETCNF manager{};
    if (!ReadSystemManager(s.network, subnet, domain, manager)) {
        PostUploadFailure(dialog);
        return;
    }
    if (IsTheUnitSM463(manager)) {
        ShowSM463BlockMessageBox();
        PostUploadFailure(dialog);
        return;
    }
    char host[sizeof manager.ro_szNo + 1] = {};
    std::memcpy(host, manager.ro_szNo, sizeof manager.ro_szNo);
    if (SCVerErizoConnection(dialog, host) != 1) {
        ShowConnectionError();
        PostUploadFailure(dialog);
        return;
    }
    char status[80];
    std::snprintf(status, sizeof status, "%s %d", CfgText(527).c_str(), s.network);
    SetDlgItemText(dialog, IDC_STATUS, status);
    if (IsDlgButtonChecked(dialog, IDC_NETCONFIG) == BST_CHECKED)
        Upload_ReadNetConfig(dialog, static_cast<uint16_t>(domain), static_cast<uint16_t>(subnet),
                             static_cast<uint16_t>(s.network), manager.vn_u_vna_uVirAddr, host);
    if (IsDlgButtonChecked(dialog, IDC_DESCRIPTIONS) == BST_CHECKED && !s.cancel)
        UploadMissingDescriptions(dialog, manager, s.network);
    SetDlgItemText(dialog, IDC_STATUS, "");
    if (!s.cancel) PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    s.busyCounter = 0;
}

void FetchSystemManagerDescription(HWND dialog, const NETCNF& unit, int network) {
    char condition[200];
    std::snprintf(condition, sizeof condition,
                  "where vn_MsgType = %d AND vn_u_vnag_uGrp3 = %03d AND vn_u_vnag_uGrp4 = %u AND vn_u_vna_uVirAddr = %u",
                  37, network, 1001u, unit.uVirAddr);
    VNETCNF manager{};
    std::string host = ReadManagerRow(condition, manager) ? HostOf(manager) : std::string();
    if (host.empty() || SCVerErizoConnection(dialog, host.data()) != 1) {
        // The entry counts as failed and the upload goes on with the next one.
        ShowConnectionError();
        PostUploadFailure(dialog, kReqDescription);
        return;
    }
    const std::string zrcId = Trimmed(unit.szZRCId, sizeof unit.szZRCId);
    if (unit.iUSType == 36)
        Upload_ReadGenericDescription(dialog, unit.wNetCnfCheckSum, host.c_str(), zrcId.c_str());
    else if (!Upload().cancel)
        Upload_ReadNonGenericDescription(dialog, network, host.c_str(), zrcId.c_str());
}

// A description row of the system manager's upload: kept unless a row of
// the same key and type is stored (rows marked above 4 always go in).
void StoreUploadedDescriptionRow(const void* data) {
    ZRCDES row;
    std::memcpy(&row, data, sizeof row);
    if (row.byReserved[1] <= 4) {
        char condition[300];
        std::snprintf(condition, sizeof condition,
                      "SELECT COUNT(*) FROM ZRCDES WHERE iUSType = %d AND szDesId = %s AND iBlockType = %d AND "
                      "iBlockNo = %d AND iGrp = %d AND iParNo = %d",
                      row.iUSType, zrsql::QuoteText(Trimmed(row.szDesId, sizeof row.szDesId)).c_str(),
                      row.iBlockType, row.iBlockNo, row.iGrp, row.iParNo);
        const std::vector<std::string> n = FirstColumn(condition);
        if (!n.empty() && std::atol(n[0].c_str()) > 0) return;
    }
    DbInsertC("ZRCDES", 0, &row, sizeof row);
}

LRESULT OnUploadRecord(HWND dialog, WPARAM kind, const void* data) {
    if (kind == SC_ROW_ZRCDES && data) {
        StoreUploadedDescriptionRow(data);
        return 0;
    }
    if (kind != SC_ROW_NETCNF || !data) return 0;
    UploadDialogState& s = Upload();
    NETCNF row;
    std::memcpy(&row, data, sizeof row);
    char condition[400];
    std::snprintf(condition, sizeof condition,
                  "where szSysAdr = %s AND szDesId = %s AND (iUsType = 37 OR iUsType = 36) AND uVirAddr = %u AND "
                  "szIdCode = %s",
                  zrsql::QuoteText(Trimmed(row.szSysAdr, sizeof row.szSysAdr)).c_str(),
                  zrsql::QuoteText(Trimmed(row.szDesId, sizeof row.szDesId)).c_str(), row.uVirAddr,
                  zrsql::QuoteText(Trimmed(row.szIdCode, sizeof row.szIdCode)).c_str());
    NETCNF stored{};
    const char mark = netcnf::Row(condition, stored) ? ' ' : '*';
    s.received = true;
    SendDlgItemMessage(dialog, IDC_UNITS, LB_ADDSTRING, 0,
                       reinterpret_cast<LPARAM>(FormatUnitLine(dialog, mark, row).c_str()));
    for (int i = 0; i < s.kept; ++i)
        if (std::strncmp(s.result.rows[i].szSysAdr, row.szSysAdr, sizeof row.szSysAdr) == 0) return 0;
    if (s.kept < kNodes) s.result.rows[s.kept++] = row;
    return 0;
}

LRESULT OnUploadDone(HWND dialog, WPARAM kind) {
    UploadDialogState& s = Upload();
    if (kind == SC_ROW_ZRCDES) {
        // The next description of the worklist.
        if (s.state == 8 || s.state == 9)
            PostMsgLong(dialog, WM_SVC_DATA, WindowWord(g_Dispatcher), SvcHalves(0, kReqDescription));
        return 0;
    }
    EnableWindow(GetDlgItem(dialog, IDCANCEL), TRUE);
    SetFocus(GetDlgItem(dialog, IDCANCEL));
    if (kind == SC_ROW_NETCNF) {
        InvalidateRect(GetDlgItem(dialog, IDC_UNITS), nullptr, TRUE);
        SetDlgItemText(dialog, IDC_STATUS, "");
        if (SendDlgItemMessage(dialog, IDC_UNITS, LB_GETCOUNT, 0, 0) > 0) {
            const std::string q = s.received ? CfgText(510) : CfgText(509) + "\n\n" + CfgText(510);
            if (CfgMessageBox(dialog, q, MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) == IDYES) {
                SaveKeptRows(dialog);
                FillNetworkCombos(dialog, false);
                InvalidateRect(GetDlgItem(dialog, IDC_UNITS), nullptr, TRUE);
            } else {
                SetDlgItemText(dialog, IDCANCEL, CfgText(710).c_str());
                s.cancel = true;
                PostMessage(dialog, WM_CFG_EVENT, 2, 0);
            }
            s.kept = 0;
        } else if (s.cancel) {
            PostMessage(dialog, WM_CFG_EVENT, 2, 0);
        }
    }
    SetFocus(GetDlgItem(dialog, IDOK));
    return 0;
}
