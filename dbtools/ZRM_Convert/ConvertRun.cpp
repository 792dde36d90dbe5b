// The driver of the migration: server mode, list, worker, status and log files.
#include "ConvertRun.h"

#include <zrplatform/tz.h>
#include <strings.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include <windows.h>

#include "ObjectMigration.h"
#include "ServerModes.h"
#include "ZR32.h"
#include "zrplatform/automation.h"
#include "zrplatform/profile.h"

namespace zrmconvert {

namespace {

const char* kModeFile = "ZRM_Convert.mode";

std::string ProgramFile(const char* name) { return GetINIFullPath(name); }

std::string ReadFileText(const std::string& path, bool* exists) {
    std::ifstream f(path, std::ios::binary);
    *exists = static_cast<bool>(f);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void AppendTo(const char* file, const std::string& text) {
    std::ofstream(file, std::ios::app | std::ios::binary) << text;
}

std::string Repeat(char c, size_t n) { return std::string(n, c); }

std::string Stamp(const std::tm& t) {
    char b[64];
    std::snprintf(b, sizeof b, "%d-%d-%d  %d:%d:%d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900, t.tm_hour, t.tm_min,
                  t.tm_sec);
    return b;
}

std::tm Now() {
    std::time_t n = std::time(nullptr);
    std::tm t{};
    zrm_localtime(&n, &t);
    return t;
}

}  // namespace

// ---- the server mode ----

bool ServerModeHold::RecoverAfterCrash() {
    const std::string path = ProgramFile(kModeFile);
    bool exists = false;
    std::string saved = ReadFileText(path, &exists);
    if (!exists) return false;
    WritePrivateProfileString("Systeminfo", "ZRServerMode", saved.empty() ? "0" : saved.c_str(), TeskIniFile());
    std::remove(path.c_str());
    return true;
}

ServerModeHold::ServerModeHold() {
    RecoverAfterCrash();
    char text[3] = {};
    GetPrivateProfileString("Systeminfo", "ZRServerMode", "0", text, sizeof text, TeskIniFile());
    m_saved = text;
    // The saved value is on disk before the mode changes.
    const std::string path = ProgramFile(kModeFile);
    {
        std::ofstream f(path, std::ios::trunc | std::ios::binary);
        f << m_saved;
    }
    WritePrivateProfileString("Systeminfo", "ZRServerMode", "1", TeskIniFile());
}

void ServerModeHold::Restore() {
    if (m_restored.exchange(true)) return;
    WritePrivateProfileString("Systeminfo", "ZRServerMode", m_saved.c_str(), TeskIniFile());
    std::remove(ProgramFile(kModeFile).c_str());
}

// ---- the run ----

std::string ConvertRun::Text(int number) {
    switch (number) {
    case 5: return "No file specified in DB_Migration.txt Hence data can not be migrated.";
    case 104: return "Error in initialising SQL server";
    case 105: return "Error in initialising ZRSERV";
    case 106: return "Error in initialising OLE";
    case 108: return "Error in opening file DB_Migration.txt";
    case 109: return "Error in opening file DB_Migration_Log";
    case 110: return "Error in opening file Migration_status.txt";
    case 111: return "Error in deleting data from table ";
    default: return "Unknown error occured";
    }
}

ConvertRun::ConvertRun(Observer observer) : m_obs(std::move(observer)) {}

ConvertRun::~ConvertRun() {
    if (m_worker.joinable()) {
        Answer(true);
        m_worker.join();
    }
}

void ConvertRun::Start() {
    m_running = true;
    m_worker = std::thread([this] {
        Run();
        m_running = false;
        if (m_obs.done) m_obs.done();
    });
}

void ConvertRun::Join() {
    if (m_worker.joinable()) m_worker.join();
}

void ConvertRun::RequestPause() {
    std::lock_guard<std::mutex> g(m_lock);
    m_waitingAnswer = true;
    m_pauseRequested = true;
}

void ConvertRun::Answer(bool cancel) {
    {
        std::lock_guard<std::mutex> g(m_lock);
        if (cancel) {
            m_cancelConfirmed = true;
            if (ControllerObjectsRunning()) Notify_StopZRCOBJMigration();
        }
        m_pauseRequested = false;
        m_waitingAnswer = false;
    }
    m_answered.notify_all();
}

bool ConvertRun::WaitWhilePaused() {
    if (m_pauseRequested.load()) {
        std::unique_lock<std::mutex> g(m_lock);
        m_answered.wait(g, [this] { return !m_waitingAnswer; });
    }
    if (!m_cancelConfirmed.load()) return true;
    if (m_obs.status) m_obs.status("Performing Rollback Operation");
    // An open transaction is undone; the writer in hand says what it leaves.
    if (m_link && m_link->connected()) m_link->Run("ROLLBACK;");
    LogErrorLine("Migration cancelled.");
    return false;
}

void ConvertRun::Step() {
    if (m_obs.step) m_obs.step();
}

void ConvertRun::LogErrorLine(const std::string& text) {
    if (m_logEnabled) AppendTo("DB_Migration_Log.txt", "\n" + text);
}

void ConvertRun::LogQueryError(const std::string& label, const std::string& statement, const dbtool::Answer& a) {
    if (!m_logEnabled) return;
    std::time_t n = std::time(nullptr);
    std::tm t{};
    gmtime_r(&n, &t);
    char b[256];
    std::string s = "\n" + Repeat('-', 89);
    s += "\n Error occured in migrating file\t" + label + " \n";
    std::snprintf(b, sizeof b, "\n 1.Time of occurence\t:%d(Hr)-%d(Min)-%d(Sec)\t", t.tm_hour, t.tm_min, t.tm_sec);
    s += b;
    s += "\n 2.During query\t\t:" + statement;
    s += "\n 3.Error no\t\t:" + std::to_string(a.error_code);
    s += "\n 4.Error description\t:" + a.error;
    s += "\n" + Repeat('-', 88);
    AppendTo("DB_Migration_Log.txt", s);
}

void ConvertRun::LogRowCount(const std::string& table, long oldCount, long newCount) {
    if (!m_logEnabled) return;
    std::string s = "\n" + Repeat('-', 89);
    s += "\n Row Count Corresponding to Table " + table + " \n";
    s += "\n B-Trieve Count : " + std::to_string(oldCount);
    s += "\n MySql Count : " + std::to_string(newCount);
    s += "\n" + Repeat('-', 88);
    AppendTo("DB_MigrationRowCount_Log.txt", s);
}

void ConvertRun::AddFailedZrlogTable(unsigned network) {
    char v[16];
    std::snprintf(v, sizeof v, "%03u:125", network);
    zrm::UpdatePrivateProfileString("TableInfo", "FailedZrlogTable", "", "DATABASE.INI",
                                    [&](const std::string& cur) -> std::optional<std::string> {
                                        if (cur.find(v) != std::string::npos) return std::nullopt;
                                        return cur + (cur.size() > 6 ? "," : "") + v;
                                    });
}

void ConvertRun::DeleteTableRows(const std::string& table) {
    if (!m_link->Run("Delete from " + table).ok()) LogErrorLine(Text(111) + table);
}

bool ConvertRun::Send(const std::string& sql, const std::string& label, const std::string& shown) {
    dbtool::Answer a = m_link->Run(sql);
    if (a.ok()) return true;
    LogQueryError(label, shown, a);
    return false;
}

std::string ConvertRun::ResultLine(const std::string& name, int status, const std::string& failedList) {
    std::string line = name;
    if (line.size() < 25) line.resize(25, ' ');
    std::string text;
    if (!failedList.empty()) {
        line += "\t\t Error in migrating " + failedList;
    } else {
        switch (status) {
        case kCopied: text = "\t Success  "; break;
        case kNotOpened: text = "\t(Could not open Betrieve file)"; break;
        case kEmpty: text = "\t Success  (With no data migrated)"; break;
        case kQueryFailed: text = "\t\tSQL Query Failed"; break;
        case kNoSuchFile: text = "\t Failed\t (No such file found)"; break;
        default: line += "\t\t(Unknown error occured)"; break;
        }
        line += text;
    }
    if (text.size() < 35) line += std::string(40 - text.size(), ' ');
    return line;
}

int ConvertRun::Dispatch(const std::string& entry) {
    if (IsLanguageTable(entry)) return kCopied;
    const Writer* w = FindWriter(entry);
    if (!w) {
        LogErrorLine(entry + " Data file not found.");
        return kNoSuchFile;
    }
    return RunWriter(*w, entry);
}

int ConvertRun::InitRun() {
    const std::string ini = ProgramFile("DATABASE.INI");
    dbtool::Settings s = dbtool::Settings::Read(ini, 10000);
    char section[32];
    GetPrivateProfileString("Database", "DbType", "MYSQL", section, sizeof section, ini.c_str());
    m_logEnabled = GetPrivateProfileInt(section, "LogLevel", 1, ini.c_str()) != 0;
    m_link = std::make_unique<dbtool::Link>(s);
    if (!m_link->Connect()) return 104;
    if (OleInitialize(nullptr) < 0) return 106;
    m_recordServerReady = true;
    short st = ZRServerInitC();
    if (st != 0) {
        m_recordServerReady = false;
        OleUninitialize();
        return st == 1 ? 106 : st == 2 ? 105 : 131;
    }
    return 0;
}

void ConvertRun::EndRun() {
    m_recordServerReady = false;
    ZRServerUnInitC();
    OleUninitialize();
}

int ConvertRun::Run() {
    m_cancelConfirmed = false;
    std::ifstream list("DB_Migration.txt");
    if (!list) return m_fatal = 108;
    m_fileNames.clear();
    // A name longer than any table name stays whole, and is reported as no such file.
    for (std::string name; list >> name;) m_fileNames.push_back(name);
    if (m_fileNames.empty()) {
        AppendTo("DB_Migration_Log.txt", "\n" + Text(5));
        return m_fatal = 5;
    }
    if (int f = InitRun()) {
        AppendTo("DB_Migration_Log.txt", "\n" + Text(f));
        return m_fatal = f;
    }
    {
        std::ofstream log("DB_Migration_Log.txt", std::ios::trunc | std::ios::binary);
        if (!log) {
            EndRun();
            return m_fatal = 109;
        }
        log << "\n ";
    }
    std::ofstream status("Migration_Status.txt", std::ios::trunc | std::ios::binary);
    if (!status) {
        EndRun();
        return m_fatal = 110;
    }
    status << "Migration Status\n\n" << "\n" << Repeat('_', 111)
           << "\n Start Time\t\tFileName\t\t\t Status\t\t\t\t\t\tEnd Time"
           << "\n (DD-MM-YYYY HH:MM:SS)\t\t\t\t\t\t\t\t\t\t(DD-MM-YYYY HH:MM:SS)\n" << Repeat('_', 111) << "\n";
    int result = 0;
    for (size_t i = 0; i < m_fileNames.size(); ++i) {
        const std::string& name = m_fileNames[i];
        if (m_obs.status) m_obs.status("Migrating " + name + " file.");
        if (!WaitWhilePaused()) {
            result = -1;
            break;
        }
        std::tm start = Now();
        status << Stamp(start) << "\t";
        int st = Dispatch(name);
        std::string failed = dbtool::ReadProfileWhole("TableInfo", "FailedZrlogTable", "", "DATABASE.INI");
        if (!failed.empty()) WritePrivateProfileString("TableInfo", "FailedZrlogTable", "", "DATABASE.INI");
        std::string line = ResultLine(name, st, failed);
        if (m_obs.result) m_obs.result(i, line);
        std::tm end = Now();
        status << line << "\t" << Stamp(end) << "\t\t\n";
        status.flush();
        if (!m_logEnabled) {
            std::tm a = start, b = end;
            long secs = static_cast<long>(std::difftime(zrm_mktime(&b), zrm_mktime(&a)));
            char t[64];
            std::snprintf(t, sizeof t, "\t%ld:%ld:%ld\t\t\n", secs / 3600, secs / 60 % 60, secs % 60);
            std::ofstream log("DB_Migration_Log.txt", std::ios::trunc | std::ios::binary);
            log << "\n" << Repeat('_', 99) << "\n FileName\t\t Status\t\t\tTime Required"
                << "\n \t\t\t\t(DD-MM-YYYY HH:MM:SS)\n" << Repeat('_', 99) << "\n" << line << t;
        }
        if (m_cancelConfirmed.load()) {
            // A cancel answered inside the table: the writer has rolled back.
            result = -1;
            break;
        }
        if (m_obs.status) m_obs.status("Migration completed.");
    }
    status << "\n" << Repeat('_', 111) << "\n";
    EndRun();
    return result;
}

}  // namespace zrmconvert
