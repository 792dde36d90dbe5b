/*
 * Revises the indexes of the per-unit log tables and writes one status line for each table it acts
 * on. Run lists the tables, classifies them all by unit type before changing any, then rebuilds
 * index0 where needed and renames tables that do not belong. A query that fails is kept apart from
 * one that finds nothing, so a table is not renamed because its type could not be read. Run works
 * on the dialog's worker thread and steers the progress thread through the shared mode. A renamed
 * table also leaves the list in DATABASE.INI.
 */
#include <zrplatform/paths.h>
#include <zrplatform/profile.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "Keybuild.h"

namespace {

const char kStatusFile[] = "Modify_ZR2LOG_Index_Status.txt";
const char kListKey[] = "Zr2logTableExist";
// A table renamed with this prefix no longer matches the pattern in Run, so a later run does not
// pick it up again.
const char kAsidePrefix[] = "TMP1_";

// Errors of a statement that waited for another program; they say nothing
// about the table.
constexpr unsigned kLockWaitTimeout = 1205;
constexpr unsigned kDeadlock = 1213;

std::string Upper(std::string s) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char above 127 can have.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string Fmt(const char* fmt, int a, int b, int c) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, a, b, c);
    return buf;
}

}  // namespace

// Compares whole entries, so removing ZR2LOG_1 leaves ZR2LOG_12 alone. When the name is not found,
// *result is not touched.
bool RemoveTableFromList(const std::string& list, const std::string& table, std::string* result) {
    // Entries separated by commas; the list's first read default ("0")
    // sticks to the first entry of a list the table classes wrote.
    std::vector<std::string> items;
    size_t start = 0;
    for (;;) {
        const size_t end = list.find(',', start);
        // Empty pieces are kept: "A,B," gives "A", "B" and "", and joining them again restores the
        // comma at the end.
        items.push_back(list.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    const std::string name = Upper(table);
    bool found = false;
    for (size_t i = 0; i < items.size(); ++i) {
        std::string item = Upper(items[i]);
        const bool lead_zero = i == 0 && item.size() > 1 && item[0] == '0' && item.substr(1) == name;
        if (item == name || lead_zero) {
            found = true;
            if (lead_zero) {
                items[i] = "0";
                // The default stays in front of the next entry.
                if (i + 1 < items.size()) {
                    // Taking ZR2LOG_12 from "0ZR2LOG_12,ZR2LOG_1," turns the second entry into
                    // "0ZR2LOG_1" and drops the first, which leaves "0ZR2LOG_1,".
                    items[i + 1] = "0" + items[i + 1];
                    items.erase(items.begin() + static_cast<long>(i));
                }
            } else {
                items.erase(items.begin() + static_cast<long>(i));
            }
            // The next entry has moved into this place and must be looked at too, so repeated
            // entries all go. At i = 0 the unsigned index wraps round, and the loop's ++i brings
            // it back to 0.
            --i;
            if (items.empty()) break;
        }
    }
    if (!found) return false;
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += ',';
        out += Upper(items[i]);
    }
    *result = out;
    return true;
}

// The link takes its settings from DATABASE.INI. The status file goes to DefaultDir from TESK.INI,
// or to the program's own directory when that entry is empty.
LogIndexRebuilder::LogIndexRebuilder(HWND dialog, std::atomic<int16_t>* mode)
    : m_dialog(dialog),
      m_mode(mode),
      m_link(dbtool::Settings::Read(dbtool::ProgramFile("DATABASE.INI"))) {
    const std::string dir =
        dbtool::ReadProfileWhole("Install", "DefaultDir", "", dbtool::ProgramFile("TESK.INI"));
    if (dir.empty()) {
        m_status = dbtool::ProgramFile(kStatusFile);
    } else {
        std::string d = zrm::map_path(dir);
        if (d.back() != '/') d += '/';
        m_status = d + kStatusFile;
    }
}

// Opens and closes the file for each piece, so earlier lines are already written if the run stops
// halfway. If the file cannot be opened the text is dropped and the work goes on.
void LogIndexRebuilder::StatusWrite(const std::string& text) {
    FILE* f = std::fopen(m_status.c_str(), "ab");
    if (!f) return;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// Begins a line that StatusEnd completes. Each call must be followed by exactly one StatusEnd, or
// two tables end up on one line.
void LogIndexRebuilder::StatusStart(const std::string& table) {
    const dbtool::Stamp t = dbtool::LocalStamp();
    char buf[160];
    std::snprintf(buf, sizeof buf, "\n%s\t\t%d-%d-%d  %d:%d:%d", table.c_str(), t.day, t.month, t.year, t.hour,
                  t.minute, t.second);
    StatusWrite(buf);
}

void LogIndexRebuilder::StatusEnd(const std::string& text) {
    const dbtool::Stamp t = dbtool::LocalStamp();
    StatusWrite("\t\t" + text + "\t\t\t\t\t" + Fmt("%d:%d:%d", t.hour, t.minute, t.second));
}

void LogIndexRebuilder::SetProgress(int16_t mode) { m_mode->store(mode); }

void LogIndexRebuilder::Run() {
    // The status file anew, with its header.
    if (FILE* f = std::fopen(m_status.c_str(), "wb")) {
        const std::string line(111, '_');
        std::fprintf(f,
                     "Index Modification Status\n\n%s\n Table Name\t\tStart Time\t\t\t Status\t\t\t\t\t\tEnd Time"
                     "\n \t\t(DD-MM-YYYY HH:MM:SS)\t\t\t\t\t\t\t\t(DD-MM-YYYY HH:MM:SS)\n%s\n",
                     line.c_str(), line.c_str());
        std::fclose(f);
    }

    // The per-unit tables: ZR2LOG_ and the unit's number, nothing else.
    const dbtool::Answer list = m_link.Run(
        "SELECT table_name FROM information_schema.tables WHERE table_schema=" +
        dbtool::Quote(m_link.settings().database) + " and table_name REGEXP '^zr2log_[0-9]+$'");
    for (const auto& row : list.rows) {
        if (!row.empty() && row[0]) {
            Entry e;
            const std::string name = *row[0];
            // The key keeps the digits as they stand in the name: zr2log_007 gives key "007" and
            // unit 7. The table is addressed by the key, its unit type looked up by the number.
            e.key = name.substr(name.find('_') + 1, 20);
            e.unit = static_cast<uint32_t>(std::strtoul(e.key.c_str(), nullptr, 10));
            e.table = "ZR2LOG_" + e.key;
            m_tables.push_back(e);
        }
    }
    // This is text order, "10" before "9", and it stays the order of the unread and set-aside
    // tables. Those to be revised are sorted again by number below.
    std::sort(m_tables.begin(), m_tables.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });

    std::vector<Entry> unread;
    for (const Entry& e : m_tables) {
        switch (Classify(e)) {
        case Kind::kRevise: m_revise.push_back(e); break;
        case Kind::kAside: m_aside.push_back(e); break;
        case Kind::kUnread: unread.push_back(e); break;
        case Kind::kLeave: break;
        }
    }
    std::stable_sort(m_revise.begin(), m_revise.end(), [](const Entry& a, const Entry& b) { return a.unit < b.unit; });

    for (const Entry& e : m_revise) {
        SetProgress(kProgressReset);
        int16_t step = 0;
        // SendMessage returns only after the dialog has handled the message, so a pointer to the
        // local step is valid. The bar is back at 0 before the mode lets it run again.
        SendMessage(m_dialog, WM_KEYBUILD_PROGRESS, reinterpret_cast<WPARAM>(&step),
                    reinterpret_cast<LPARAM>(GetDlgItem(m_dialog, IDC_PROGRESS)));
        SetProgress(kProgressRun);
        const std::string text = "\"" + e.table + "\" table index modification is in progress";
        SetDlgItemText(m_dialog, IDC_TABLETEXT, text.c_str());
        StatusStart(e.table);
        Revise(e);
    }
    // Ends the progress thread's loop; the reports and renames that follow run without a moving
    // bar.
    SetProgress(kProgressStop);

    // A table whose unit type could not be read is kept as it is.
    for (const Entry& e : unread) {
        StatusStart(e.table);
        StatusEnd("FAILED, unit type could not be read, table kept");
    }
    for (const Entry& e : m_aside) {
        StatusStart(e.table);
        PutAside(e);
    }
    m_link.Close();
}

// Asks the unit table first and the log definitions only if that has no row. A failed query gives
// kUnread, while no row in either gives type 0 and so kAside. Types 36 and 37 are revised, 35 is
// left alone, and another type such as 34 is set aside.
LogIndexRebuilder::Kind LogIndexRebuilder::Classify(const Entry& e) {
    const std::string unit = std::to_string(e.unit);
    dbtool::Answer a =
        m_link.Run("SELECT vn_MsgType FROM VNETCNF WHERE vnetcnf.vn_u_vna_uVirAddr='" + unit + "' LIMIT 1");
    if (!a.ok()) return Kind::kUnread;
    if (!a.ReturnsRow()) {
        a = m_link.Run("SELECT u_StmDat_iUSType FROM ZR2LOGDF WHERE uVirAddr='" + unit + "' LIMIT 1");
        if (!a.ok()) return Kind::kUnread;
    }
    const int type = a.ReturnsRow() ? static_cast<int16_t>(std::atoi(a.Text().c_str())) : 0;
    if (type == 36 || type == 37) return Kind::kRevise;
    if (type == 35) return Kind::kLeave;
    return Kind::kAside;
}

// Only the one column at the 1-based position is compared. An index0 on (wLogGrp, lStartTime)
// therefore counts as 1 for wLogGrp at position 1, and Revise keeps it.
int LogIndexRebuilder::IndexState(const std::string& index, const std::string& table, const char* column,
                                  int position) {
    const std::string where = "SELECT 1 FROM information_schema.STATISTICS where table_schema=" +
                              dbtool::Quote(m_link.settings().database) + " and \t\t\t\t\t   table_name= " +
                              dbtool::Quote(table) + " and index_name = " + dbtool::Quote(index);
    dbtool::Answer a = m_link.Run(where + " and ( column_name = " + dbtool::Quote(column) +
                                  " and Seq_in_index=" + std::to_string(position) + ")");
    if (!a.ok()) return -1;
    if (a.ReturnsRow()) return 1;
    a = m_link.Run(where + " LIMIT 1");
    if (!a.ok()) return -1;
    return a.ReturnsRow() ? 2 : 0;
}

// index1 is dropped whatever becomes of index0; if its check fails it is left and the work goes
// on. Every path writes one StatusEnd, either here or in PutAside.
void LogIndexRebuilder::Revise(const Entry& e) {
    const int index1 = IndexState("index1", e.table, "uVirAddr", 1);
    if (index1 == 1 || index1 == 2) m_link.Run("DROP INDEX `index1` ON " + e.table);
    const int index0 = IndexState("index0", e.table, "wLogGrp", 1);
    if (index0 < 0) {
        StatusEnd("FAILED, index could not be checked, table kept");
        return;
    }
    if (index0 == 1) {
        StatusEnd("Index exists");
        return;
    }
    // An index name can occur only once in a table, so the old index0 has to go before the new one
    // is added.
    if (index0 == 2) m_link.Run("DROP INDEX `index0` ON " + e.table);
    const dbtool::Answer add = m_link.Run("ALTER TABLE " + e.table +
                                          " ADD INDEX `index0` (`wLogGrp`, `wLogProbe`,`wLogDid`, `lStartTime`)");
    if (add.ok()) {
        StatusEnd("SUCCESS");
    } else if (add.refused && add.error_code != kLockWaitTimeout && add.error_code != kDeadlock) {
        // The server refuses the index on this table: it is not a log table of the form.
        PutAside(e);
    } else {
        // Reached after a lock wait, a deadlock or an error that was no refusal. The table keeps
        // its name, so a later run finds it and tries again.
        StatusEnd("FAILED, index not built (" + add.error + "), table kept");
    }
}

void LogIndexRebuilder::PutAside(const Entry& e) {
    const std::string aside = kAsidePrefix + e.table;
    const dbtool::Answer a = m_link.Run("ALTER TABLE " + e.table + " RENAME " + aside + " ");
    if (!a.ok()) {
        StatusEnd("FAILED, not valid table, could not be renamed (" + a.error + ")");
        return;
    }
    StatusEnd("FAILED, not valid table,renamed to \"" + aside + "\"");
    // Done only after the rename has succeeded, so a table that kept its name also keeps its entry
    // in the list.
    RemoveFromList(e.table);
}

bool LogIndexRebuilder::RemoveFromList(const std::string& table) {
    const std::string ini = dbtool::ProgramFile("DATABASE.INI");
    bool removed = false;
    // A missing key is read as "0", which names no table, so the callback returns no value, just
    // as for a table that is not listed.
    zrm::UpdatePrivateProfileString("TableInfo", kListKey, "0", ini.c_str(),
                                    [&](const std::string& current) -> std::optional<std::string> {
                                        std::string out;
                                        if (!RemoveTableFromList(current, table, &out)) return std::nullopt;
                                        removed = true;
                                        return out;
                                    });
    return removed;
}
