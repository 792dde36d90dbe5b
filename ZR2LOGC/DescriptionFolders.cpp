// Where a job keeps a unit's description files: one folder per unit and
// software version under the program's working directory, the fetch of the
// archives when the files are missing or a transfer did not finish, and the
// device description road after the log-on.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "ZR2LOGC.h"

namespace {

bool DirectoryExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// mkdir makes a single level, so the parent has to exist first. That is why the callers below
// create the unit's folder before the version's.
bool MakeDirectory(const std::string& path) { return DirectoryExists(path) || ::mkdir(path.c_str(), 0755) == 0; }

// A file that exists but cannot be opened for reading counts as missing and is fetched again.
bool FileExists(const std::string& path) {
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
        return true;
    }
    return false;
}

// isalnum wants a value from 0 to 255; the unsigned parameter keeps bytes above 127 from arriving
// as negative numbers.
bool Alphanumeric(unsigned char c) { return std::isalnum(c) != 0; }

}  // namespace

void ZR2MsgServer::SetDescriptionBase() {
    char cwd[256] = {};
    if (!::getcwd(cwd, sizeof cwd)) cwd[0] = 0;
    std::string base = std::string(cwd) + "/ZR2DesFile";
    MakeDirectory(base);
    base += "/Data";
    MakeDirectory(base);
    m_baseDir = base;
}

std::string ZR2MsgServer::VersionText(uint32_t version, uint8_t letter) {
    char text[32];
    // Only a letter or digit joins the folder name (the unit chooses it).
    FormatUnitVersion(text, sizeof text, Alphanumeric(letter) ? static_cast<char>(letter) : 0,
                      static_cast<uint16_t>(version));
    return text;
}

// Builds base/unit/version. At most nine bytes of the unit's text are looked at and anything but
// letters and digits is dropped, so no slash or dot from the unit reaches the path: "ZR-12/A"
// gives "ZR12A". A null text, or one with nothing left, gives "unit".
std::string ZR2MsgServer::VersionFolder(const char* unitText, uint32_t version, uint8_t letter) const {
    std::string unit;
    for (size_t i = 0; unitText && i < 9 && unitText[i]; ++i)
        if (Alphanumeric(static_cast<unsigned char>(unitText[i]))) unit += unitText[i];
    if (unit.empty()) unit = "unit";
    return m_baseDir + "/" + unit + "/" + VersionText(version, letter);
}

void ZR2MsgServer::FetchArchive(const char* name, uint16_t device) {
    uint8_t record[kGen2RecordSize];
    // The target folder is read from m_uploading, so SetFolder has to come before this method.
    // record holds nothing of its own beforehand and is posted only when a start was reported.
    const bool started = StartFileFetch(name, m_uploading.GetFolder().c_str(), m_unit, device, record);
    m_alarm.CreateTransferMarker();
    if (started) PostUnitRequest(m_dispatcher, m_hWnd, record, 2500);
}

void ZR2MsgServer::FetchDeviceDescription() {
    m_uploading.Reset();
    m_components.ClearComponents();
    const std::string folder = VersionFolder(m_logOnIdent.deviceId, static_cast<uint32_t>(m_logOnIdent.status),
                                             m_logOnIdent.extra);
    const std::string unitFolder = folder.substr(0, folder.rfind('/'));
    if (!MakeDirectory(unitFolder)) RunJobOperation(62);
    std::memset(m_conflict, 0, sizeof m_conflict);
    m_uploading.SetFolder(folder);
    if (!DirectoryExists(folder)) {
        MakeDirectory(folder);
        FetchArchive("device.zip", m_deviceNumber);
        return;
    }
    // DelDir is dealt with before device.xml is looked for, so the test below sees what the
    // removal left behind.
    if (FileExists(folder + "/DelDir")) AlarmFunc::RemoveDescriptionFiles(folder + "/");
    if (!FileExists(folder + "/device.xml"))
        FetchArchive("device.zip", m_deviceNumber);
    else
        RunJobOperation(7);
}

// Takes the same steps as FetchDeviceDescription, but for the unit in m_infoIdent and for
// pview.zip, with the device number from m_uploading.thirdCounter.
void ZR2MsgServer::PviewRoad() {
    SetOperation(4);
    UpdateJobStatus(0, 0, false, nullptr);
    m_components.groups.clear();
    const std::string folder = VersionFolder(m_infoIdent.deviceId, static_cast<uint32_t>(m_infoIdent.status),
                                             m_infoIdent.extra);
    MakeDirectory(folder.substr(0, folder.rfind('/')));
    m_uploading.SetFolder(folder);
    if (!DirectoryExists(folder)) {
        MakeDirectory(folder);
        FetchArchive("pview.zip", m_uploading.thirdCounter);
        return;
    }
    if (FileExists(folder + "/DelDir")) AlarmFunc::RemoveDescriptionFiles(folder + "/");
    FixXmlDeclaration((folder + "/pview.xml").c_str());
    if (!FileExists(folder + "/pview.xml")) {
        FetchArchive("pview.zip", m_uploading.thirdCounter);
        return;
    }
    // Reading pview.xml writes groups.xml, so a groups.xml already in the folder leads to step 9
    // and a missing one to step 6.
    const bool groups = FileExists(folder + "/groups.xml");
    if (groups) FixXmlDeclaration((folder + "/groups.xml").c_str(), true);
    SendStep(m_parser, groups ? 9 : 6);
}
