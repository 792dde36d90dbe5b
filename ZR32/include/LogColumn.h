// One logged parameter of a log export: its identity in the log tables, its
// parameter texts, the data rows loaded for the export period and their
// values spread out over time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MySQLDirect.h"

// One row of a log sample table (the ZRLOG or the ZR2LOG family).
class CLogSample {
public:
    CLogSample() = default;
    ~CLogSample() = default;

    int32_t GetStartTime() const { return lStartTime; }
    int32_t GetDelTime() const { return lDelTime; }
    uint8_t GetMaxIdxUsed() const { return byMaxIdxUsed; }
    int32_t GetLogInterval() const { return lLogInterval; }
    uint8_t GetFoodSafety() const { return fFoodSafety; }
    // The value at the index widened to double; -1 when the row has no value there.
    double GetValue(unsigned index) const { return index < values.size() ? values[index] : -1.0; }
    // Whether the row holds a value at the index (its value column may be
    // NULL or shorter than 100 values).
    bool HasValue(unsigned index) const { return index < values.size(); }
    float RawValue(unsigned index) const { return values[index]; }
    size_t ValueCount() const { return values.size(); }

    // Key columns, copied from the row; nothing reads them back.
    uint8_t byRecType = 0;
    uint32_t uVirAddr = 0;
    uint16_t wLogNo = 0;
    uint16_t wLogProbe = 0;
    int16_t iParNo = 0;
    uint8_t byLogType = 0;

    int32_t lStartTime = 0;
    int32_t lDelTime = 0;
    uint8_t byMaxIdxUsed = 0;
    int32_t lLogInterval = 0;
    uint8_t fFoodSafety = 0;
    std::vector<float> values;  // little-endian floats of u_LogDat_flDataTab
};

namespace zrexport {

// The "%f" text of a value as the log files have always carried it: six
// decimals, and the run-time's texts for the not-a-number gap markers
// ("1.#QNAN0", "-1.#QNAN0") and infinities ("1.#INF00", "-1.#INF00").
std::string ValueText(double value);
// ValueText into a buffer of at least 64 bytes; returns the length.
size_t ValueText(double value, char* out);
// A row of a log sample table (`columns` values with their byte lengths)
// as a row object.
std::unique_ptr<CLogSample> SampleOfRow(zrsql::Row row, const unsigned long* lengths, int columns, bool gen2);

// The values of a column: a map from time to value, kept as runs of evenly
// spaced values that point into the column's rows, with single entries for
// what does not fit a run. Behaves as an ordered map in which a time keeps
// its first value.
class ValueStore {
public:
    // One value: a float of a row, a gap, or a text.
    struct Value {
        const CLogSample* row = nullptr;  // row and index of a row value
        unsigned index = 0;
        const std::string* text = nullptr;  // a text value
        bool gap = false;                   // the row holds no value there
    };

    void Clear();
    // The values of a row: count values from t0, step seconds apart, the
    // first at row index 0. Times already present keep their values.
    void AddRun(uint32_t t0, uint32_t step, unsigned count, std::shared_ptr<const CLogSample> row);
    void AddText(uint32_t t, std::string text);
    bool Empty() const { return runs_.empty() && texts_.empty(); }
    std::optional<Value> Find(uint32_t t) const;
    // The smallest time strictly greater than t.
    std::optional<uint32_t> Next(uint32_t t) const;
    std::optional<uint32_t> First() const;
    // Every entry before t goes; t and later stay.
    void DropBefore(uint32_t t);
    size_t Size() const;

private:
    struct Run {
        uint32_t t0;
        uint32_t step;  // > 0, or count == 1
        unsigned count;
        unsigned first;  // row index of the value at t0
        std::shared_ptr<const CLogSample> row;  // kept while its values are
        uint64_t Last() const { return uint64_t(t0) + uint64_t(step) * (count - 1); }
    };
    const Run* RunAtOrBefore(uint32_t t) const;
    bool Has(uint32_t t) const { return Find(t).has_value(); }

    std::vector<Run> runs_;  // ascending and apart: each starts after every earlier time
    std::map<uint32_t, std::string> texts_;
    std::map<uint32_t, std::pair<std::shared_ptr<const CLogSample>, unsigned>> singles_;  // row values off the runs
    uint64_t max_ = 0;  // largest time present + 1 (0: none)
    mutable size_t hint_ = 0;
};

}  // namespace zrexport

class CLogColumn : public CMySQLDirect {
public:
    CLogColumn() = default;
    // Identity, texts, types and point number; no rows and no values.
    CLogColumn(const CLogColumn& other);
    ~CLogColumn();
    CLogColumn& operator=(const CLogColumn&) = delete;

    void SetZRASysAdr(const char* text);
    void SetZRCSysAdr(const char* text);
    void SetParText(const char* text);
    void SetParDefText(const char* text);
    void SetVirtualAddress(uint32_t v) { uVirAddr = v; }
    void SetDeviceId(uint32_t v) { wLogDid = static_cast<uint16_t>(v); }
    void SetLogId(uint32_t v) { wLogId = static_cast<uint16_t>(v); }
    void SetBlockType(int32_t v) { iBlockType = v; }
    void SetBlockNo(int32_t v) { iBlockNo = v; }
    void SetParNo(int32_t v) { iParNo = v; }
    void SetLogType(uint32_t v) { byLogType = static_cast<uint8_t>(v); }
    void SetParType(uint32_t v) { byParType = static_cast<uint8_t>(v); }
    void SetPointNo(uint16_t v) { wPointNo = v; }

    const char* GetZRASysAdr() const { return szZRASysAdr; }
    const char* GetZRCSysAdr() const { return szZRCSysAdr; }
    const char* GetParText() const { return szParText; }
    const char* GetParDefText() const { return szParDefText; }
    uint32_t GetVirtualAddress() const { return uVirAddr; }
    uint16_t GetDeviceId() const { return wLogDid; }
    uint16_t GetLogId() const { return wLogId; }
    int32_t GetBlockType() const { return iBlockType; }
    int32_t GetBlockNo() const { return iBlockNo; }
    int32_t GetParNo() const { return iParNo; }
    uint8_t GetLogType() const { return byLogType; }
    uint8_t GetParType() const { return byParType; }
    uint16_t GetPointNo() const { return wPointNo; }
    uint16_t GetSampleCount() const { return wSampleCount; }

    // wPointNo from wLogDid: its low 6 bits, plus 1000 from 0x2C01 on.
    void ComputePointNo(int unused = 0);

    // ---- values ----
    void AddValue(uint32_t time, const std::string& text);
    std::string GetValueText(uint32_t time) const;
    std::string FindValueText(uint32_t time, uint32_t tolerance, uint32_t* foundTime) const;
    void DropValuesBefore(uint32_t time);
    uint32_t GetFirstTime() const;
    uint32_t GetLastTime() const { return static_cast<uint32_t>(lLastValueTime); }
    uint32_t GetNextTime(uint32_t time) const;
    // The value at exactly that time, for the cells of the export lines.
    std::optional<zrexport::ValueStore::Value> ValueAt(uint32_t time) const { return m_values.Find(time); }
    size_t ValueCount() const { return m_values.Size(); }

    // ---- rows ----
    CLogSample* GetSample(int32_t index) const;
    void FreeSample(int32_t index);

    // ---- loading for the export period (exportStart .. exportEnd) ----
    void LoadGen1Samples();
    void LoadGen1SamplesFiltered(const std::string& condition);
    void LoadGen2Samples();
    void LoadGen2SamplesFiltered(const std::string& condition);

    // The per-network or per-unit data table of the column; empty when the
    // gateway address cannot name a table.
    std::string Gen1DataTable() const;
    std::string Gen2DataTable() const;

    // Steps of the loading, open for the tests.
    bool HasGen1Data(const std::string& condition, bool filtered);
    bool HasGen2Data(bool filtered);
    std::unique_ptr<CLogSample> FindGen1StartRow(const std::string& condition, bool filtered);
    std::unique_ptr<CLogSample> FindGen2StartRow(bool filtered);
    void ReadGen1Rows(const CLogSample* start, const std::string& condition, bool filtered);
    void ReadGen2Rows(const CLogSample* start, bool filtered);
    std::unique_ptr<CLogSample> FillGen1Sample(zrsql::Row row);
    std::unique_ptr<CLogSample> FillGen2Sample(zrsql::Row row);
    // Spreads the row's values over time and stores the row under the index;
    // false when a stop request dropped the row.
    bool ExpandGen1Sample(int32_t index, std::unique_ptr<CLogSample> row);
    bool ExpandGen2Sample(int32_t index, std::unique_ptr<CLogSample> row);

private:
    std::unique_ptr<CLogSample> FillSample(zrsql::Row row, bool gen2);
    // The first row of a statement as a new row object, none without one.
    std::unique_ptr<CLogSample> FirstRow(const std::string& sql, bool gen2);
    // Fills, expands and stores every row of the current result.
    void StoreRows(bool gen2);
    void Store(int32_t index, std::shared_ptr<CLogSample> row);
    // Escaped identity texts for the statements.
    std::string ZRA() const;
    std::string ZRC() const;

    char szZRASysAdr[8] = {};
    char szZRCSysAdr[8] = {};
    uint32_t uVirAddr = 0;
    uint16_t wLogDid = 0;
    char szParText[32] = {};
    char szParDefText[32] = {};
    uint16_t wLogId = 0;
    int32_t iBlockType = 0;
    int32_t iBlockNo = 0;
    int32_t iParNo = 0;
    uint8_t byLogType = 0;
    uint8_t byParType = 0;
    uint16_t wSampleCount = 0;
    uint16_t wPointNo = 0;
    int32_t lLastValueTime = 0;
    zrexport::ValueStore m_values;
    // A freed row stays alive for as long as the value store shows its values.
    std::map<int32_t, std::shared_ptr<CLogSample>> mapSamples;
};
