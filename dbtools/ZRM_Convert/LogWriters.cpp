// The log-table writers: rows of the log tables sent in multi-row batches,
// data rows of the base tables into one table per network or unit.
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "ConvertRun.h"
#include "ServerModes.h"
#include "TableList.h"

namespace zrmconvert {

namespace {

constexpr short kLegacyMode = 1;
constexpr size_t kRecord = 440;

int32_t I32At(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
uint32_t U32At(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The 23 values of a first-generation row.
std::string Gen1Values(const uint8_t* r) {
    Row v(r, kRecord);
    v.Byte(0).Text(1, 8).U16(9).Text(11, 8).I16(19).I16(21).I16(23).Byte(25).I32(26).I32(30);
    const bool head = r[0] == 0 && I32At(r + 26) == 0, par = r[0] == 1 && I32At(r + 26) == 0;
    if (head) v.Text(34, 17).Text(51, 17).Text(68, 21);
    else v.Literal("''").Literal("''").Literal("''");
    if (par) v.Byte(34).Text(35, 32).Text(67, 32);
    else v.Num(0).Literal("''").Literal("''");
    if (!head && !par) v.Byte(34).U16(35).Bits(437, 1, 0, 0).Bits(437, 1, 1, 7).Byte(438).Byte(439).Block(37, 400);
    else v.Num(0).Num(0).Num(0).Num(0).Num(0).Num(0).Literal("''");
    return v.Values();
}

// The 28 values of a second-generation row.
std::string Gen2Values(const uint8_t* r) {
    Row v(r, kRecord);
    v.Byte(0).U32(1).U16(5).U16(7).U16(9).U16(11).U16(13).U16(15).Byte(17).I32(18).I32(22).I32(26);
    const bool head = r[0] == 0 && I32At(r + 18) == 0, par = r[0] == 1 && I32At(r + 18) == 0;
    auto wide = [&](size_t off, size_t n) {
        const bool empty = r[off] == 0 && r[off + 1] == 0;
        if (empty) v.Blank();
        else v.WideText(off, n);
    };
    if (head) wide(30, 33), wide(96, 17), wide(130, 33);
    else v.Blank().Blank().Blank();
    if (par) v.Literal("'" + std::to_string(r[30]) + "'"), wide(31, 33), wide(97, 33);
    else v.Num(0).Blank().Blank();
    if (!head && !par)
        v.Byte(30).I32(31).Bits(435, 1, 0, 5).Bits(435, 1, 6, 6).Bits(435, 1, 7, 7).Bytes(436, 4).Block(35, 400);
    else v.Num(0).Num(0).Num(0).Num(0).Num(0).Num(0).Num(0).Num(0).Num(0).Literal("''");
    return v.Values();
}

struct Batch {
    std::string table;
    std::string sql;
    long rows = 0;
};

// Every table a log writer fills is filled as a work table beside it: the
// table named by the entry (emptied first: its work table starts empty) and
// each split table (its work table starts with the rows it holds, a table
// the run makes starts empty). They take their places in one rename at the
// end, so a read error, a failed statement or a cancel leaves every table of
// any engine as it was and drops the split tables the run made. The
// first-generation files are read network by network: a network that fails
// keeps its rows of before the run, the others are copied.
class LogCopy {
public:
    LogCopy(ConvertRun& run, const std::string& entry, int generation)
        : m_run(run), m_entry(entry), m_gen(generation),
          m_base(generation == 1 ? "ZRLOG" : "ZR2LOG"),
          m_split(strcasecmp(entry.c_str(), m_base.c_str()) == 0),
          m_limit(generation == 1 ? 1000 : 1001),
          m_list(generation == 1 ? "ZrlogTableExist" : "Zr2logTableExist"),
          m_work(run) {}

    int Run() {
        // The companion tables keep all their rows in the one table of their
        // own name and layout; the base tables split their rows by network or unit.
        // The old record type is the entry in capitals.
        std::string type = m_entry.substr(0, 8);
        for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (m_gen == 1) return RunByNetwork(type);
        if (!m_run.recordServerReady() || zr32::RegOpen(type.c_str(), -2, 0, kLegacyMode) != 0) {
            zr32::RegClose(type.c_str(), 0, kLegacyMode);
            return kNotOpened;
        }
        uint8_t rec[kRecord] = {};
        short st = zr32::RegRelGet(type.c_str(), 0, rec, kRecord, 12, 0, 0, kLegacyMode);
        // Only a first read that found a record or the end of a truly empty
        // file (status 9) goes on; any other status is a failed read.
        if (st != 0 && st != 9) {
            m_run.LogErrorLine("Reading " + m_entry + " failed at its first record with record status " +
                               std::to_string(st) + "; the table is left as it was");
            zr32::RegClose(type.c_str(), 0, kLegacyMode);
            return kQueryFailed;
        }
        if (!m_work.Add(m_entry, ConvertRun::WorkTables::kEmpty)) {
            zr32::RegClose(type.c_str(), 0, kLegacyMode);
            return kQueryFailed;
        }
        bool cancelled = false;
        // A failed statement ends the table.
        while (st == 0 && m_run.recordServerReady() && !m_failed)
            if (!TakeThenNext(type, rec, st)) {
                cancelled = true;
                break;
            }
        if (!cancelled && !m_failed) Flush();
        if (st != 0 && st != 9 && !cancelled && !m_failed) {
            // The old file could not be read to its end.
            m_run.LogErrorLine("Reading " + m_entry + " ended with record status " + std::to_string(st));
            m_failed = true;
        }
        // Stopped by the record server going away.
        if (st == 0 && !cancelled) m_failed = true;
        zr32::RegClose(type.c_str(), 0, kLegacyMode);
        if (cancelled || m_failed || !SwapIn()) {
            m_work.Drop();
            m_run.LogErrorLine("The tables of " + m_entry + " are left as they were");
            return kQueryFailed;
        }
        return m_anyRecord ? kCopied : kEmpty;
    }

private:
    // The network of a first-generation record: the number before the ':'
    // of its unit address.
    static int NetworkOf(const uint8_t* r) {
        const char* a = reinterpret_cast<const char*>(r + 1);
        int net = -1, node = -1;
        return std::sscanf(std::string(a, strnlen(a, 8)).c_str(), "%d:%d", &net, &node) >= 1 ? net : -1;
    }

    // The rows of the networks in the table named by the entry: those whose
    // gateway address begins with one of the numbers (as NetworkOf reads it).
    static std::string OfNetworks(const std::vector<unsigned>& nets) {
        std::string any;
        for (unsigned n : nets) any += (any.empty() ? "" : "|") + std::to_string(n);
        return "szZRASysAdr REGEXP '^[ \\t]*[+]?0*(" + any + ")([^0-9]|$)'";
    }

    // The first-generation files are read network by network from the key
    // of each network's gateway, so that a damaged area costs only the
    // network it lies in.
    int RunByNetwork(const std::string& type) {
        int status = kCopied;
        bool yielded = false, cancelled = false, opened = false;
        for (unsigned n = 0; n <= 255 && !cancelled; ++n) {
            if (!m_run.recordServerReady()) {
                if (!opened) return kNotOpened;
                // Without the record server nothing more can be read: the run fails.
                m_failed = true;
                break;
            }
            m_networkSplits.clear();
            if (zr32::RegOpen(type.c_str(), -2, 0, kLegacyMode) != 0) {
                zr32::RegClose(type.c_str(), 0, kLegacyMode);
                if (!opened) return kNotOpened;
                m_failed = true;
                break;
            }
            if (!opened) {
                opened = true;
                if (!m_work.Add(m_entry, ConvertRun::WorkTables::kEmpty)) {
                    zr32::RegClose(type.c_str(), 0, kLegacyMode);
                    return kQueryFailed;
                }
            }
            uint8_t key[32] = {};
            std::snprintf(reinterpret_cast<char*>(key), sizeof key, "%03u:125", n);
            uint8_t rec[kRecord] = {};
            short st = zr32::RegGet(type.c_str(), 0, key, sizeof key, rec, kRecord, 9, 0, 0, kLegacyMode);
            // Only the end of the file (9) or a key not found (4) means that
            // the network has no record; any other status is a failed read.
            if (st != 0 && st != 9 && st != 4) {
                if (!KeepNetwork(n)) {
                    zr32::RegClose(type.c_str(), 0, kLegacyMode);
                    break;
                }
                ReadFailed(type, n, status);
                continue;
            }
            if (st != 0 || NetworkOf(rec) != static_cast<int>(n)) {
                zr32::RegClose(type.c_str(), 0, kLegacyMode);
                if (st != 0 && !yielded && status == kCopied) status = kEmpty;
                continue;
            }
            m_failed = false;
            while (st == 0 && m_run.recordServerReady() && NetworkOf(rec) == static_cast<int>(n)) {
                yielded = true;
                if (status == kEmpty) status = kCopied;
                if (!TakeThenNext(type, rec, st)) {
                    cancelled = true;
                    break;
                }
            }
            if (cancelled) {
                zr32::RegClose(type.c_str(), 0, kLegacyMode);
                break;
            }
            // A split table holds one network; a companion table takes the
            // rows of every network and counts them at the end.
            if (m_split) Flush();
            else Send();
            if (m_split) m_batch.table.clear();
            const bool readFailed = st != 0 && st != 9;
            const bool stopped = st == 0 && !m_run.recordServerReady();
            if (m_failed || readFailed || stopped) {
                const bool queryFailed = m_failed;
                m_failed = false;
                if (!KeepNetwork(n)) {
                    zr32::RegClose(type.c_str(), 0, kLegacyMode);
                    break;
                }
                if (!queryFailed) {
                    ReadFailed(type, n, status);
                    continue;
                }
                zr32::RegClose(type.c_str(), 0, kLegacyMode);
                m_run.LogErrorLine("Copying network " + std::to_string(n) + " of " + m_entry + " failed");
                if (status != kOldReadFailed) status = kQueryFailed;
                continue;
            }
            m_copied.push_back(n);
            zr32::RegClose(type.c_str(), 0, kLegacyMode);
        }
        if (!cancelled && !m_failed && !m_split) Flush();
        // After a network that failed, the rows of every network that was
        // not copied stay as they were.
        if (!cancelled && !m_failed && status != kCopied && status != kEmpty) {
            const std::string work = m_work.WorkOf(m_entry);
            std::string sql = "INSERT IGNORE INTO " + work + " SELECT * FROM " + m_entry;
            if (!m_copied.empty()) sql += " WHERE NOT " + OfNetworks(m_copied);
            if (!m_run.Send(sql, m_entry, sql.substr(0, 2000))) m_failed = true;
        }
        if (cancelled || m_failed || !SwapIn()) {
            m_work.Drop();
            m_run.LogErrorLine("The tables of " + m_entry + " are left as they were");
            return kQueryFailed;
        }
        return status;
    }

    // A network that could not be copied keeps what it had before the run:
    // its split tables are not replaced, and the rows read for it leave the
    // work table of the entry (its old rows come back at the end). False
    // when that fails (the whole run then leaves everything as it was).
    bool KeepNetwork(unsigned n) {
        for (const std::string& t : m_networkSplits) m_work.DropOne(t);
        m_networkSplits.clear();
        m_batch.sql.clear();
        m_batch.rows = 0;
        if (m_split) m_batch.table.clear();
        const std::string sql = "DELETE FROM " + m_work.WorkOf(m_entry) + " WHERE " + OfNetworks({n});
        if (m_run.Send(sql, m_entry, sql)) return true;
        m_failed = true;
        return false;
    }

    // The work tables in their places; the split tables listed.
    bool SwapIn() {
        std::vector<std::string> splits = m_work.Tables();
        if (!m_work.SwapIn()) return false;
        const zrtab::TableList list(m_list);
        for (const std::string& t : splits)
            if (strcasecmp(t.c_str(), m_entry.c_str()) != 0) list.Ensure(t, [] { return short(0); });
        return true;
    }

    // Takes the record and reads the next one into it; false when the user
    // stopped the run at the pause.
    bool TakeThenNext(const std::string& type, uint8_t* rec, short& st) {
        Take(rec);
        std::memset(rec, 0, kRecord);
        st = zr32::RegRelGet(type.c_str(), 0, rec, kRecord, 6, 0, 0, kLegacyMode);
        if (!m_run.WaitWhilePaused()) return false;
        m_run.Step();
        return true;
    }

    void ReadFailed(const std::string& type, unsigned n, int& status) {
        zr32::RegClose(type.c_str(), 0, kLegacyMode);
        m_run.LogErrorLine("Reading network " + std::to_string(n) + " of " + m_entry + " failed");
        m_run.AddFailedZrlogTable(n);
        status = kOldReadFailed;
    }

    std::string TargetOf(const uint8_t* r) {
        if (!m_split) return m_entry;
        if (m_gen == 2) return m_entry + "_" + std::to_string(U32At(r + 1));
        const char* a = reinterpret_cast<const char*>(r + 1);
        std::string adr(a, strnlen(a, 8));
        size_t colon = adr.find(':');
        if (colon != std::string::npos && colon > 0) adr.resize(colon);
        return m_entry + "_" + adr;
    }

    // The work table of a split table: with the rows the table holds, or
    // empty in the base table's layout for a table the run makes.
    bool Prepare(const std::string& table) {
        if (!dbtool::PlainName(table)) {
            m_run.LogErrorLine("No log table can be named " + table);
            return false;
        }
        if (m_work.Has(table)) return true;
        const bool exists = m_run.link().Run("SELECT 1 FROM " + table + " LIMIT 0").ok();
        if (!m_work.Add(table, exists ? ConvertRun::WorkTables::kCopy : ConvertRun::WorkTables::kNew, m_base))
            return false;
        m_networkSplits.push_back(table);
        return true;
    }

    void Take(const uint8_t* r) {
        m_anyRecord = true;
        const std::string target = TargetOf(r);
        if (m_gen == 1) {
            const char* a = reinterpret_cast<const char*>(r + 1);
            m_network = static_cast<unsigned>(std::atoi(std::string(a, strnlen(a, 3)).c_str()));
        }
        if (target != m_batch.table) {
            Flush();
            m_batch.table = target;
            m_tableOk = !m_split || Prepare(target);
            m_read = 0;
            m_sent = 0;
        }
        ++m_read;
        const std::string values = m_gen == 1 ? Gen1Values(r) : Gen2Values(r);
        const int32_t start = I32At(r + (m_gen == 1 ? 26 : 18));
        if (m_split && start == 0) {
            const std::string head = "INSERT IGNORE INTO " + m_base + " VALUES (";
            const std::string sql = "INSERT IGNORE INTO " + m_work.WorkOf(m_base) + " VALUES (" + values + ")";
            if (!m_run.Send(sql, m_entry, head + values + ")")) Failed();
        }
        if (!m_tableOk) {
            Failed();
            return;
        }
        m_batch.sql += m_batch.rows ? ",(" : "INSERT IGNORE INTO " + m_work.WorkOf(target) + " VALUES (";
        m_batch.sql += (m_gen == 2 && m_batch.rows ? " " : "") + values + ")";
        if (++m_batch.rows == m_limit) Send();
    }

    void Send() {
        if (!m_batch.rows) return;
        if (m_run.Send(m_batch.sql, m_batch.table, m_batch.sql.substr(0, 2000))) m_sent += m_batch.rows;
        else Failed();
        m_batch.sql.clear();
        m_batch.rows = 0;
    }

    void Flush() {
        Send();
        if (m_gen == 1 && !m_batch.table.empty()) m_run.LogRowCount(m_batch.table, m_read, m_sent);
    }

    void Failed() {
        if (m_gen == 1) m_run.AddFailedZrlogTable(m_network);
        m_failed = true;
    }

    ConvertRun& m_run;
    std::string m_entry;
    int m_gen;
    std::string m_base;
    bool m_split;
    long m_limit;
    std::string m_list;
    ConvertRun::WorkTables m_work;
    std::vector<std::string> m_networkSplits;  // split tables of the network in hand
    std::vector<unsigned> m_copied;            // first-generation networks copied whole
    Batch m_batch;
    bool m_tableOk = true;
    bool m_failed = false;
    bool m_anyRecord = false;
    long m_read = 0, m_sent = 0;
    unsigned m_network = 0;
};

}  // namespace

void AddLogWriters(std::vector<Writer>& writers) {
    Writer g1;
    g1.entries = {"zrlog", "zrzralog", "zrbuflog", "zrtmplog"};
    g1.special = [](ConvertRun& run, const std::string& entry) { return LogCopy(run, entry, 1).Run(); };
    writers.push_back(g1);
    Writer g2;
    g2.entries = {"zr2log", "zr2logtm"};
    g2.special = [](ConvertRun& run, const std::string& entry) { return LogCopy(run, entry, 2).Run(); };
    writers.push_back(g2);
}

}  // namespace zrmconvert
