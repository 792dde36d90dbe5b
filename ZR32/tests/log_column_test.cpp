// Columns, rows and values of the log export, without a server.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "LogExporter.h"
#include "zrtest/session_fixture.h"

namespace {

// The value store against an ordered map in which a time keeps its first value.
TEST(ValueStore, BehavesAsAnOrderedMapOfFirstValues) {
    std::mt19937 rng(41);
    for (int round = 0; round < 200; ++round) {
        zrexport::ValueStore store;
        std::map<uint32_t, std::string> ref;
        std::vector<std::shared_ptr<CLogSample>> rows;
        auto text = [](const zrexport::ValueStore::Value& v) {
            return v.text ? *v.text : zrexport::ValueText(v.gap ? -1.0 : v.row->RawValue(v.index));
        };
        for (int op = 0; op < 40; ++op) {
            const int what = static_cast<int>(rng() % 10);
            if (what < 6) {
                auto row = std::make_shared<CLogSample>();
                const unsigned count = 1 + rng() % 8, step = rng() % 4 * 10;
                const uint32_t t0 = 1000 + rng() % 300;
                for (unsigned i = 0; i < count; ++i) row->values.push_back(static_cast<float>(rng() % 1000));
                if (rng() % 4 == 0) row->values.resize(count / 2);  // a short row: gaps
                store.AddRun(t0, step, count, row);
                for (unsigned i = 0; i < (step ? count : 1); ++i) {
                    const double v = i < row->values.size() ? row->values[i] : -1.0;
                    ref.emplace(t0 + step * i, zrexport::ValueText(v));
                }
                rows.push_back(row);
            } else if (what < 8) {
                const uint32_t t = 1000 + rng() % 400;
                store.AddText(t, "t" + std::to_string(t));
                ref.emplace(t, "t" + std::to_string(t));
            } else {
                const uint32_t t = 1000 + rng() % 400;
                store.DropBefore(t);
                if (ref.count(t))
                    ref.erase(ref.begin(), ref.lower_bound(t));
                else
                    ref.clear();
            }
            ASSERT_EQ(store.Size(), ref.size());
            ASSERT_EQ(store.First().has_value(), !ref.empty());
            if (!ref.empty()) {
                ASSERT_EQ(*store.First(), ref.begin()->first);
            }
            for (uint32_t t = 990; t < 1420; ++t) {
                auto v = store.Find(t);
                auto it = ref.find(t);
                ASSERT_EQ(v.has_value(), it != ref.end()) << t;
                if (v) {
                    ASSERT_EQ(text(*v), it->second) << t;
                }
                auto n = store.Next(t);
                auto nt = ref.upper_bound(t);
                ASSERT_EQ(n.has_value(), nt != ref.end()) << t;
                if (n) {
                    ASSERT_EQ(*n, nt->first);
                }
            }
        }
    }
}

TEST(ValueStore, TextsOfTheRunTime) {
    EXPECT_EQ(zrexport::ValueText(12.345f), "12.345000");
    EXPECT_EQ(zrexport::ValueText(-1.0), "-1.000000");
    EXPECT_EQ(zrexport::ValueText(std::nan("")), "1.#QNAN0");
    EXPECT_EQ(zrexport::ValueText(-std::nan("")), "-1.#QNAN0");
}

TEST(LogColumn, ValuesAndTimes) {
    CLogColumn c;
    c.AddValue(100, "1");
    c.AddValue(200, "2");
    c.AddValue(150, "3");
    c.AddValue(100, "4");  // the first text stays, the last time is this one
    EXPECT_EQ(c.GetValueText(100), "1");
    EXPECT_EQ(c.GetFirstTime(), 100u);
    EXPECT_EQ(c.GetLastTime(), 100u);
    EXPECT_EQ(c.GetNextTime(200), 0u);
    EXPECT_EQ(c.GetNextTime(100), 150u);

    CLogColumn d;
    d.AddValue(900, "a");
    d.AddValue(1030, "b");
    uint32_t found = 0;
    EXPECT_EQ(d.FindValueText(1000, 60, &found), "b");
    EXPECT_EQ(found, 1030u);
    CLogColumn e;
    e.AddValue(900, "a");
    found = 7;
    EXPECT_EQ(e.FindValueText(1000, 60, &found), "");
    EXPECT_EQ(found, 7u);

    d.AddValue(1100, "c");
    d.DropValuesBefore(1030);
    EXPECT_EQ(d.GetFirstTime(), 1030u);
    EXPECT_EQ(d.GetValueText(1100), "c");
    d.DropValuesBefore(1000);
    EXPECT_EQ(d.GetFirstTime(), 0u);
    EXPECT_EQ(d.GetValueText(1100), "");
}

TEST(LogColumn, PointNumbersAndRows) {
    CLogColumn c;
    for (auto [did, point] : {std::pair{0x2C00, 0}, {0x2C01, 1001}, {0x0045, 5}}) {
        c.SetDeviceId(static_cast<uint32_t>(did));
        c.ComputePointNo();
        EXPECT_EQ(c.GetPointNo(), point) << did;
    }
    CLogSample s;
    s.values.assign(100, 2.0f);
    EXPECT_EQ(s.GetValue(99), 2.0);
    EXPECT_EQ(s.GetValue(100), -1.0);
    // Texts are cut to their fields.
    c.SetParText(std::string(40, 'x').c_str());
    EXPECT_EQ(std::string(c.GetParText()).size(), 31u);
    c.SetZRASysAdr("001:125:extra");
    EXPECT_STREQ(c.GetZRASysAdr(), "001:125");
    EXPECT_EQ(c.Gen1DataTable(), "ZRLOG_001");
    c.SetZRASysAdr("0';:1");
    EXPECT_EQ(c.Gen1DataTable(), "");
}

class Expansion : public zrtest::SessionTest {};

TEST_F(Expansion, FirstGenerationRows) {
    zrexport::State().exportEnd = -1;
    zrexport::State().exportStatus = 0;
    struct Case {
        int maxIdx, interval, food;
        std::vector<uint32_t> times;
    } cases[] = {
        {3, 60, 0, {1000, 1060, 1120}},
        {3, 60, 1, {1000, 4600, 8200}},
        {0, 60, 0, {1000, 1060}},
        {1, 60, 0, {1000}},
        {200, 1, 0, {}},  // 100 values: checked by count below
    };
    for (const Case& k : cases) {
        CLogColumn c;
        auto row = std::make_unique<CLogSample>();
        row->lStartTime = 1000;
        row->byMaxIdxUsed = static_cast<uint8_t>(k.maxIdx);
        row->lLogInterval = k.interval;
        row->fFoodSafety = static_cast<uint8_t>(k.food);
        row->values.assign(100, 1.0f);
        ASSERT_TRUE(c.ExpandGen1Sample(0, std::move(row)));
        if (k.times.empty()) {
            EXPECT_EQ(c.ValueCount(), 100u);
            continue;
        }
        ASSERT_EQ(c.ValueCount(), k.times.size()) << k.maxIdx;
        uint32_t t = 0;
        for (uint32_t want : k.times) {
            t = t ? c.GetNextTime(t) : c.GetFirstTime();
            EXPECT_EQ(t, want);
        }
        EXPECT_EQ(c.GetLastTime(), k.times.back());
    }
    // Nothing after the period end.
    zrexport::State().exportEnd = 1100;
    CLogColumn c;
    auto row = std::make_unique<CLogSample>();
    row->lStartTime = 1000;
    row->byMaxIdxUsed = 10;
    row->lLogInterval = 60;
    ASSERT_TRUE(c.ExpandGen1Sample(0, std::move(row)));
    EXPECT_EQ(c.ValueCount(), 2u);
    EXPECT_EQ(c.GetValueText(1060), "1.#QNAN0");  // a row without values: a gap, not -1
    EXPECT_TRUE(c.ValueAt(1060)->gap);
}

TEST_F(Expansion, SecondGenerationRowsAndStop) {
    zrexport::State().exportStatus = 0;
    CLogColumn c;
    auto row = std::make_unique<CLogSample>();
    row->lStartTime = 5000;
    row->lDelTime = 5900;
    row->lLogInterval = 300;
    row->values = {1, 2, 3, 4, 5};
    ASSERT_TRUE(c.ExpandGen2Sample(0, std::move(row)));
    EXPECT_EQ(c.ValueCount(), 4u);
    EXPECT_EQ(c.GetValueText(5900), "4.000000");
    EXPECT_EQ(c.GetSampleCount(), 1);
    c.FreeSample(0);
    EXPECT_EQ(c.GetSample(0), nullptr);
    EXPECT_EQ(c.GetSampleCount(), 1);
    EXPECT_EQ(c.GetValueText(5900), "4.000000");  // the values stay with the column

    zrexport::State().exportStatus = 1;  // a stop drops the row being expanded
    auto more = std::make_unique<CLogSample>();
    more->lStartTime = 9000;
    more->lDelTime = 9000;
    EXPECT_FALSE(c.ExpandGen2Sample(1, std::move(more)));
    EXPECT_EQ(c.GetSampleCount(), 1);
    zrexport::State().exportStatus = 2;
}

class Cells : public zrtest::SessionTest {};

TEST_F(Cells, FormatsOfOneCell) {
    std::ofstream(program_file("TESK.INI")) << "[HISTVIEW]\r\nExpDecimal=2\r\n";
    CLogExporter ex;
    ex.decimalSeparator[0] = ',';
    ex.listSeparator[0] = ';';
    struct Case {
        const char* text;
        bool unit;
        const char* cell;
        bool value;
    } cases[] = {
        {"12.345", true, "12,35;", true},     {"20000000", true, "********;", true},
        {"-20000000", false, "********;", true}, {"1.#QNAN0", true, ";", false},
        {"-1.#qnan0", true, ";", false},      {"4294967296", true, ";", false},
        {"4294934528", true, ";", false},     {"-32768", true, "-32768,00;", true},
        {"-32768", false, ";", false},        {"10000000", true, "10000000,00;", true},
    };
    for (const Case& k : cases) {
        std::string text = k.text;
        zrexport::ValueStore::Value v;
        v.text = &text;
        std::string line;
        EXPECT_EQ(ex.AppendCell(line, v, k.unit), k.value) << k.text;
        EXPECT_EQ(line, k.cell) << k.text;
    }
}

TEST_F(Cells, SettingsOfTheExporter) {
    CLogExporter plain;  // no WIN.INI keys, no TESK.INI
    EXPECT_STREQ(plain.listSeparator, ",");
    EXPECT_STREQ(plain.decimalSeparator, ".");
    EXPECT_EQ(plain.expDecimals, 1);
    EXPECT_EQ(plain.GetLanguage(), "");
    for (auto [setting, want] : {std::pair{0, 1}, {-4, 1}, {2, 2}, {7, 3}}) {
        std::ofstream(program_file("TESK.INI")) << "[HISTVIEW]\r\nExpDecimal=" << setting << "\r\n";
        EXPECT_EQ(CLogExporter().expDecimals, want) << setting;
    }
}

TEST(Selection, TextsOfTheTree) {
    std::string t = "Cold room {12 more";
    EXPECT_EQ(CLogExporter::LogIdOf(t), 12);
    EXPECT_EQ(t, "Cold room ");
    std::string none = "no brace";
    EXPECT_EQ(CLogExporter::LogIdOf(none), -1);
    EXPECT_EQ(CLogExporter::UnitAddressOf("02.003.004.0005"), (2u << 26) | (3u << 18) | (4u << 10) | 5u);
    EXPECT_EQ(CLogExporter::UnitAddressOf("Plant"), 0u);
    EXPECT_EQ(CLogExporter::LogFamily(0), 0);
    EXPECT_EQ(CLogExporter::LogFamily(2), 2);
    EXPECT_EQ(CLogExporter::LogFamily(7), 1);
}

TEST(LogQuery, LogTypeConditions) {
    const std::pair<int, const char*> cases[] = {
        {0, " AND byLogType = 0"},  {3, " AND byLogType = 3"},  {4, " AND byLogType >= 2"},
        {9, " AND byLogType = 9"},  {10, " AND byLogType >= 0"}, {11, " AND byLogType = 1"},
        {12, " AND byLogType = 0"}, {13, " AND byLogType >= 0"}, {14, " AND byLogType = 1"},
        {15, " AND byLogType = 0"}, {0x105, " AND byLogType = 5"},
    };
    for (auto [code, text] : cases) EXPECT_EQ(CLogQuery::LogTypeCondition(code), text) << code;
}

TEST(LogQuery, ColumnsAndProbeList) {
    CLogQuery q;
    q.AddColumn(1, nullptr);
    EXPECT_EQ(q.GetColumnCount(), 0);
    for (int i = 1; i <= 15; ++i) {
        auto* c = new CLogColumn();
        c->SetParNo(100 + i);
        q.AddColumn(i, c);
    }
    auto* dup = new CLogColumn();
    dup->SetParNo(999);
    q.AddColumn(3, dup);  // the index keeps its first column
    EXPECT_EQ(q.GetColumnCount(), 15);
    EXPECT_EQ(q.GetColumn(3)->GetParNo(), 103);
    const std::string sql = q.Gen2ParameterQuery(true);
    EXPECT_NE(sql.find(" wLogProbe = 101  OR "), std::string::npos);
    EXPECT_NE(sql.find(" wLogProbe = 113 )"), std::string::npos);
    EXPECT_EQ(sql.find("114"), std::string::npos);
}

}  // namespace

namespace {
// A row value in a cell is the value read back from its six-decimal text,
// whatever the value.
TEST(CellValues, RowValuesAsTheirTexts) {
    std::mt19937 rng(7);
    CLogExporter ex;
    ex.expDecimals = 3;
    for (int i = 0; i < 200000; ++i) {
        uint32_t bits = rng();
        float f;
        std::memcpy(&f, &bits, 4);
        if (!std::isfinite(f) || std::fabs(f) > 1e7f) continue;
        if (i % 2) f = static_cast<float>(static_cast<int>(rng() % 200000) - 100000) / 1000.0f;
        CLogSample row;
        row.values = {f};
        zrexport::ValueStore::Value v;
        v.row = &row;
        std::string text = zrexport::ValueText(f), a, b;
        zrexport::ValueStore::Value t;
        t.text = &text;
        ex.AppendCell(a, v, true);
        ex.AppendCell(b, t, true);
        ASSERT_EQ(a, b) << text;
    }
}
}  // namespace
