// Starting the suite's other programs on the selected controller (log and
// alarm presentation, controller parameters, the object editor), the hand-off
// of other command lines to the main menu, the dialogues in which a started
// program holds this one disabled, and the main menu's log-on and log-off.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <zrplatform/process.h>

#include "GlobalStruct.h"
#include "Helpers.h"
#include "MainFrm.h"
#include "NETCNF.h"
#include "PictureHelpers.h"
#include "ServiceMessage.h"
#include "SqlText.h"
#include "Toolbox.h"
#include "VNETCNF.h"
#include "ZR32.h"
#include "ZRCommon.h"

namespace {

const char kAllUnits[] = "255:255";
const char kNewObject[] = "!CreateNewObject!";

std::string Text(const char* field, size_t n) { return std::string(field, strnlen(field, n)); }

std::string Ini(const char* file, const char* section, const char* key, const char* def, size_t limit) {
    std::vector<char> buf(limit + 1, 0);
    GetPrivateProfileString(section, key, def, buf.data(), static_cast<DWORD>(buf.size()), file);
    return buf.data();
}

void IniWrite(const char* file, const char* section, const char* key, const std::string& value) {
    WritePrivateProfileString(section, key, value.c_str(), file);
}

// A program and its arguments as one command line that splits back into them.
std::string JoinArguments(const std::vector<std::string>& argv) {
    std::string line;
    for (const std::string& a : argv) {
        if (!line.empty()) line += ' ';
        line += zrm::quote_argument(a);
    }
    return line;
}

// Runs the program with exactly these arguments (no shell, no re-splitting of
// texts that came from the tables); false when it did not start.
bool Run(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    std::string line = JoinArguments(argv);
    STARTUPINFO si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION pi{};
    if (!CreateProcess(argv[0].c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

}  // namespace

bool CMainFrame::StartProgram(const char* programText, int type) {
    const std::string t = programText;
    // 1. The program by [TaskList], with what followed ".EXE".
    const size_t dot = t.find('.');
    const std::string key = t.substr(0, dot);
    const std::string rest = dot == std::string::npos ? "" : t.substr(std::min(t.size(), dot + 4));
    const std::string p = Ini(TeskIniFile(), "TaskList", key.c_str(), (key + ".EXE").c_str(), 31) + rest;
    const bool newObject = t.size() >= std::strlen(kNewObject) && t.compare(t.size() - std::strlen(kNewObject), std::string::npos, kNewObject) == 0;
    // 2. The selected object.
    APPLKEY apk{};
    bool selected = false;
    if (m_pPicture) {
        if (m_pPicture->GetSelParmCoordCount(kAllUnits) == 0) {
            if (!newObject) {
                MessageBeep(0);
                return false;
            }
        } else {
            m_pPicture->GetNextParmCoord(&apk, 0);
            std::memcpy(apk.szSysAdr, kAllUnits, sizeof kAllUnits);
            selected = m_pPicture->GetNextParmCoord(&apk, ZRCNEXT_SELECTED) != 0;
            APPLKEY rewind{};
            m_pPicture->GetNextParmCoord(&rewind, 0);
            if (!selected && !newObject) return true;
        }
    } else if (!newObject) {
        MessageBeep(0);
        return false;
    }
    // 3.
    const std::string dir = Ini(TeskIniFile(), "Install", "DefaultDir", "C:\\ZRM", 260);
    const int deviceType = static_cast<int>(GetPrivateProfileInt("Vuvud", "DeviceType", 0, TeskIniFile()));
    const std::string sysAdr = Text(apk.szSysAdr, 8), zrcId = Text(apk.szZRCId, 14), appl = Text(apk.szZrcAppl, 17);
    // 4. The command line: the program (p's own arguments kept) and its fields.
    std::vector<std::string> argv = zrm::split_command_line(p);
    if (argv.empty()) return false;
    const std::string program = argv[0];
    argv[0] = dir + "\\" + program;
    char fields[256];
    const std::string alviewIni = GetINIFullPath("ALVIEW.INI");
    bool writeAlview = true;
    std::string alviewAdr = sysAdr, alviewDomain = "00", alviewSubnet = "000";
    if (type == 1 && deviceType == 1) {
        NETCNF unit{};
        const std::string adr = zrsql::EscapeText(sysAdr);
        short st = UnitRow(Formatted("where szSysAdr = '%s' AND (iUsType = %d OR iUsType = %d) AND DomainAdr='%02d' AND SubNetAdr='%03d'",
                                     adr.c_str(), 36, 37, apk.byUnused[0], apk.byUnused[1]),
                           unit);
        if (st != 0)
            st = UnitRow(Formatted("where szSysAdr = '%s' AND (iUsType = %d OR iUsType = %d) ", adr.c_str(), 36, 37), unit);
        std::snprintf(fields, sizeof fields, "%d,%s,%s,%d,%s", 1, sysAdr.c_str(), zrcId.c_str(), st == 0 ? unit.iUSType : 0,
                      st == 0 ? Text(unit.IpAdress, sizeof unit.IpAdress).c_str() : "");
        if (st != 0) {
            MessageBox(VuvudText(5004).c_str(), VuvudText(5050).c_str(), MB_OK);
            IniWrite(TeskIniFile(), "ALARM_LIST_CONFIG", "CMDLINE", "0");
            writeAlview = false;
        } else {
            VNETCNF vn{};
            bool haveVn = false;
            DbExRequest r{};
            r.iSqlMode = 1;
            std::snprintf(r.szSqlTail, sizeof r.szSqlTail, "where vn_u_vna_uVirAddr=%u", unit.uVirAddr);
            char vkey[16] = {};
            if (DbGetEx("VNETCNF", 0, vkey, sizeof vkey, &vn, sizeof vn, DbOpGetEqual, 0, 0, &r) == 0) {
                haveVn = true;
                int g = std::atoi(Text(unit.szSysAdr + 4, 3).c_str());
                if (g == 0) g = 1001;
                VNETCNF byMac{};
                std::snprintf(r.szSqlTail, sizeof r.szSqlTail,
                              "where byMAC_0=%d AND byMAC_1=%d AND byMAC_2=%d AND byMAC_3=%d AND byMAC_4=%d AND "
                              "byMAC_5=%d AND vn_u_vnag_uGrp4=%d ",
                              vn.byMAC[0], vn.byMAC[1], vn.byMAC[2], vn.byMAC[3], vn.byMAC[4], vn.byMAC[5], g);
                for (short op = DbOpGetEqual; DbGetEx("VNETCNF", 0, vkey, sizeof vkey, &byMac, sizeof byMac, op, 0, 0, &r) == 0;
                     op = DbOpGetNext)
                    vn = byMac;
            }
            char cmd[400];
            std::snprintf(cmd, sizeof cmd, "%s 1`%s`%s`%d`%u`ZRCB`", p.c_str(), Text(unit.szSysAdr, 8).c_str(),
                          Text(unit.szIdCode, 17).c_str(), unit.iUSType,
                          haveVn ? static_cast<unsigned>(vn.tUnique & 0xFFFFFFFFu) : 0u);
            IniWrite(TeskIniFile(), "ALARM_LIST_CONFIG", "CMDLINE", cmd);
            const std::string node = Text(unit.szSysAdr + 4, 3);
            alviewAdr = std::atoi(node.c_str()) != 0 ? Text(unit.szSysAdr, 8) : Text(unit.szSysAdr, 3) + ":1001";
            alviewDomain = Text(unit.DomainAdr, sizeof unit.DomainAdr);
            alviewSubnet = Text(unit.SubNetAdr, sizeof unit.SubNetAdr);
        }
        argv.push_back(fields);
    } else if (program.size() >= 12 && strncasecmp(program.c_str(), "SHAPEKIT.EXE", 12) == 0) {
        // The object editor takes its own arguments.
        argv.assign(1, program);
        if (newObject) argv.push_back(selected ? zrcId + "," + kNewObject : std::string("_,") + kNewObject);
        else argv.push_back(zrcId + "," + appl);
        writeAlview = false;
    } else {
        std::snprintf(fields, sizeof fields, "%d,%s,%02d,%03d", type, sysAdr.c_str(), apk.byUnused[0], apk.byUnused[1]);
        argv.push_back(fields);
        if (type == 5 && deviceType == 1) writeAlview = false;
    }
    if (writeAlview) {
        IniWrite(alviewIni.c_str(), "KritAlarmService", "SysAdr", alviewAdr);
        IniWrite(alviewIni.c_str(), "KritAlarmService", "IdCodeDomain", alviewDomain);
        IniWrite(alviewIni.c_str(), "KritAlarmService", "IdCodeSubnet", alviewSubnet);
    }
    m_lastCommandLine = JoinArguments(argv);
    // 5. Who starts it.
    const std::string& line = m_lastCommandLine;
    const bool ours = line.find("ALVIEW32") != std::string::npos || line.find("HISTVIEW32") != std::string::npos ||
                      line.find("ZRCB") != std::string::npos;
    const bool editor = strncasecmp(p.c_str(), "SHAPEKIT.EXE", 12) == 0;
    if (ours || editor) {
        if (!Run(argv)) {
            char text[400];
            std::snprintf(text, sizeof text, "%s '%s'", VuvudText(80).c_str(), p.c_str());
            ::MessageBox(m_hWnd, text, VuvudText(5009).c_str(), MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        return true;
    }
    PostMsgLong(HWND_BROADCAST, WM_SVC_FIND, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(m_hWnd)),
                SvcHalves(0, SVC_FRONTDESK2));
    return true;
}

void CMainFrame::StartForAction(int action) {
    const bool systemManager = m_nCollectDeviceType == 1 || GetPrivateProfileInt("Vuvud", "DeviceType", 0, TeskIniFile()) == 1;
    if (systemManager) m_nBusy = 1;
    HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    const bool ok = action == 5   ? StartProgram("HISTVIEW.EXE", 5)
                    : action == 6 ? StartProgram("ALVIEW.EXE", 1)
                                  : StartProgram("ZRCB.EXE", 0);
    ::SetCursor(old);
    if (!ok) {
        m_nBusy = 0;
        RestartLiveValues();
        return;
    }
    EnableWindow(FALSE);
    if (systemManager) {
        m_nBusy = 0;
        if (action == 6 || action == 7) PostMessage(WM_MOUSEMOVE, 0, 0);
    }
}

void CMainFrame::OnEditObject() {
    if (m_nEditState != kEditEdit) return;
    const int d = static_cast<int>(GetPrivateProfileInt("Vuvud", "DeviceType", 0, TeskIniFile()));
    IniWrite(TeskIniFile(), "Shapekit", "DeviceType", d != 0 ? "1" : "0");
    if (!StartProgram("SHAPEKIT.EXE", 0)) ::MessageBox(m_hWnd, VuvudText(5025).c_str(), VuvudText(5050).c_str(), MB_OK);
}

void CMainFrame::OnNewObject() {
    if (m_nEditState != kEditEdit) return;
    const int d = static_cast<int>(GetPrivateProfileInt("Vuvud", "DeviceType", 0, TeskIniFile()));
    IniWrite(TeskIniFile(), "Shapekit", "DeviceType", d != 0 ? "1" : "0");
    StartProgram("SHAPEKIT.EXE !CreateNewObject!", 0);
}

// ---- peers ----

LRESULT CMainFrame::OnSvcFind(WPARAM wParam, LPARAM lParam) {
    const WORD s = HIWORD(lParam);
    if (s < 111 || s > 123 || m_bPeerActive) return 0;
    if (s != 111 && s != 113 && s != 114 && s != 123) return 0;
    HWND asker = reinterpret_cast<HWND>(wParam);
    if (s == 123) {
        ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
        EnableWindow(FALSE);
    }
    m_bPeerActive = true;
    PostMsgLong(asker, WM_SVC_ANSWER, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(m_hWnd)), SvcHalves(FB_ACCEPTED, s));
    return 0;
}

LRESULT CMainFrame::OnSvcEnd(WPARAM wParam, LPARAM lParam) {
    const WORD s = HIWORD(lParam);
    HWND peer = reinterpret_cast<HWND>(wParam);
    const unsigned me = static_cast<unsigned>(reinterpret_cast<UINT_PTR>(m_hWnd));
    if (s == 111 || s == 113 || s == 114) {
        EnableWindow(TRUE);
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        ::UpdateWindow(m_hWnd);
        m_bPeerActive = false;
        PostMsgLong(peer, WM_SVC_END, me, SvcHalves(0, s));
        RestartLiveValues();
    } else if (s == 123) {
        EnableWindow(TRUE);
        ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
        m_bPeerActive = false;
        PostMsgLong(peer, WM_SVC_END, me, SvcHalves(0, s));
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        ::UpdateWindow(m_hWnd);
        if (m_pToolbox) m_pToolbox->ReloadObjects();
        else RebuildPictureObject();
    }
    return 0;
}

void CMainFrame::OnLogOff() {
    PostMsgLong(HWND_BROADCAST, WM_SVC_FIND, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(m_hWnd)),
                SvcHalves(0, SVC_FRONTDESK));
}

LRESULT CMainFrame::OnSvcAnswer(WPARAM wParam, LPARAM lParam) {
    const WORD s = HIWORD(lParam), low = LOWORD(lParam);
    const unsigned me = static_cast<unsigned>(reinterpret_cast<UINT_PTR>(m_hWnd)) & 0xFFFF;
    if (s == SVC_FRONTDESK || s == SVC_FRONTDESK2) {
        if (low != FB_ACCEPTED) {
            ::MessageBox(m_hWnd, VuvudText(83).c_str(), VuvudText(5).c_str(), MB_OK | MB_ICONINFORMATION);
            return 0;
        }
        m_hMainMenu = reinterpret_cast<HWND>(wParam);
        if (s == SVC_FRONTDESK) {
            if (PostMsgLong(m_hMainMenu, WM_SVC_REQUEST, me, SvcHalves(0, m_bLoggedOff ? 116 : 117))) {
                ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
                EnableWindow(FALSE);
            }
        } else {
            // A line that the block cannot hold whole is not handed on cut.
            if (m_lastCommandLine.size() > 255) {
                MessageBeep(0);
                return 0;
            }
            char block[256] = {};
            std::snprintf(block, sizeof block, "%s", m_lastCommandLine.c_str());
            const GlobalStructHandle h = ZRGlobalAddStructC(block, sizeof block);
            if (h != 0) PostMsgLong(m_hMainMenu, WM_SVC_REQUEST, me, SvcHalves(h, 122));
        }
        return 0;
    }
    if (s == 116 || s == 117) {
        EnableWindow(TRUE);
        ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
        if (s == 116) {
            if (low == FB_ACCEPTED) {
                m_bLoggedOff = false;
                SetBarText(22, 18);
            }
        } else {
            m_bLoggedOff = true;
            SetBarText(22, 17);
        }
        if (m_hMainMenu) PostMsgLong(m_hMainMenu, WM_SVC_END, me, SvcHalves(0, SVC_FRONTDESK));
        UpdateBar();
    }
    return 0;
}
