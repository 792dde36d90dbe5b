// Peak shaving settings: layout, defaults, ranges, offset steps, log lines.
#include "PeakShaving.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

PeakShavSettings DefaultPeakShavSettings() {
    PeakShavSettings s{};
    s.impulsesPerKwh = 200;
    s.loadPeriod = 15;
    s.internalLoadPeriod = 60;
    s.peakLimit = 0;
    s.maxShaveTime = 90;
    s.thermostatOffset = 1.5f;
    s.offsetStep = 0.2f;
    return s;
}

PeakShavSettings PeakShavSettingsOfRow(const McfRow& row) {
    PeakShavSettings s{};
    std::memcpy(&s, row.byContent, sizeof s);
    return s;
}

void PutPeakShavSettings(McfRow& row, const PeakShavSettings& s) { std::memcpy(row.byContent, &s, sizeof s); }

PeakShavRange PeakShavRangeOf(PeakShavField f) {
    switch (f) {
    case kPsImpulses: return {20, 10000};
    case kPsLoadPeriod: return {5, 60};
    case kPsInternalPeriod: return {30, 300};
    case kPsPeakLimit: return {0, 999};
    case kPsMaxShave: return {0, 90};
    case kPsOffset: return {0.0, 5.0};
    }
    return {0, 0};
}

bool ParsePeakShavValue(PeakShavField f, const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    const double v = f == kPsOffset ? std::strtod(text.c_str(), &end)
                                    : static_cast<double>(std::strtol(text.c_str(), &end, 10));
    if (end == text.c_str() || *end != 0) return false;
    const PeakShavRange r = PeakShavRangeOf(f);
    if (v < r.low || v > r.high) return false;
    value = v;
    return true;
}

const char* const kPeakShavSteps[5] = {"0.1", "0.2", "0.3", "0.4", "0.5"};

int PeakShavStepIndex(float step) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", step);
    for (int i = 0; i < 5; ++i)
        if (std::strcmp(text, kPeakShavSteps[i]) == 0) return i;
    return -1;
}

float PeakShavStepOfIndex(int index) {
    return index >= 0 && index < 5 ? static_cast<float>(std::atof(kPeakShavSteps[index])) : 0.0f;
}

std::vector<std::string> PeakShavLogLines(const std::string& nameBefore, const std::string& nameAfter,
                                          const PeakShavSettings& before, const PeakShavSettings& after) {
    std::vector<std::string> lines;
    char line[200];
    if (nameBefore != nameAfter) {
        std::snprintf(line, sizeof line, "%s  %s -> %s", LoadMcfText(1130).c_str(), nameBefore.c_str(),
                      nameAfter.c_str());
        lines.push_back(line);
    }
    // One line per changed field, old value first.
    auto changed = [&](const auto& fields, auto format) {
        for (const auto& [text, field] : fields)
            if (before.*field != after.*field) lines.push_back(format(LoadMcfText(text), before.*field, after.*field));
    };
    const std::pair<int, int16_t PeakShavSettings::*> ints[] = {
        {1147, &PeakShavSettings::impulsesPerKwh},     {1148, &PeakShavSettings::loadPeriod},
        {1149, &PeakShavSettings::internalLoadPeriod}, {1150, &PeakShavSettings::peakLimit},
        {1151, &PeakShavSettings::maxShaveTime},
    };
    changed(ints, [&](const std::string& t, int16_t o, int16_t n) {
        std::snprintf(line, sizeof line, "%s  %hd -> %hd", t.c_str(), o, n);
        return std::string(line);
    });
    const std::pair<int, float PeakShavSettings::*> floats[] = {
        {1152, &PeakShavSettings::thermostatOffset},
        {1153, &PeakShavSettings::offsetStep},
    };
    changed(floats, [&](const std::string& t, float o, float n) {
        std::snprintf(line, sizeof line, "%s  %.2f -> %.2f", t.c_str(), o, n);
        return std::string(line);
    });
    const std::pair<int, uint8_t PeakShavSettings::*> switches[] = {
        {1154, &PeakShavSettings::useTariff},
        {1155, &PeakShavSettings::useColdAccumulation},
        {1156, &PeakShavSettings::usePeakMeter},
    };
    changed(switches, [&](const std::string& t, uint8_t, uint8_t n) {
        std::snprintf(line, sizeof line, "%s  %s -> %s", t.c_str(), LoadMcfText(n ? 1132 : 1131).c_str(),
                      LoadMcfText(n ? 1131 : 1132).c_str());
        return std::string(line);
    });
    return lines;
}

void AddPeakShavingResources(zrm::Resources& r) {
    const std::pair<UINT, const char*> texts[] = {
        {1147, "Impuls per Kwh"},         {1148, "Load period"},          {1149, "Intern load period"},
        {1150, "Peak limit"},             {1151, "Max shave time"},       {1152, "Max therm. offset"},
        {1153, "Offset steps"},           {1154, "Use tariff sched."},    {1155, "Use cold accum. Sched."},
        {1156, "Use peak meter Sched."},
    };
    for (const auto& [id, text] : texts) r.strings.emplace(id, text);
}
