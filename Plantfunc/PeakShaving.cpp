// Peak shaving settings: layout, defaults, ranges, offset steps, log lines.
#include "PeakShaving.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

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
    // The settings record is packed: its fields are copied out, not read through an odd address.
    auto get = [](const PeakShavSettings& s, auto field) {
        std::remove_cvref_t<decltype(s.*field)> v;
        std::memcpy(&v, &(s.*field), sizeof v);
        return v;
    };
    auto changed = [&](const auto& fields, auto format) {
        for (const auto& [text, field] : fields)
            if (const auto o = get(before, field), n = get(after, field); o != n)
                lines.push_back(format(LoadMcfText(text), o, n));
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

    constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
    constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
    std::vector<zrm::DialogItemTemplate> items = {
        {54, "STATIC", "", SS_LEFT, 0, 8, 8, 20, 10},
        {15, "EDIT", "", kEdit, 0, 32, 6, 100, 12},
        {101, "BUTTON", "Input", BS_GROUPBOX, 0, 4, 24, 150, 60},
        {69, "EDIT", "", kEdit, 0, 10, 36, 40, 12},
        {0, "STATIC", "Imp./kWh", SS_LEFT, 0, 54, 38, 40, 10},
        {73, "STATIC", "", SS_LEFT, 0, 10, 52, 50, 10},
        {0, "STATIC", "kWh", SS_LEFT, 0, 64, 52, 20, 10},
        {68, "STATIC", "", SS_LEFT, 0, 10, 66, 50, 10},
        {106, "STATIC", "Peak meter", SS_LEFT, 0, 64, 66, 40, 10},
        {107, "STATIC", "kWh", SS_LEFT, 0, 108, 66, 20, 10},
        {108, "BUTTON", "Peak Shaving", BS_GROUPBOX, 0, 4, 88, 150, 76},
        {70, "EDIT", "", kEdit, 0, 10, 100, 40, 12},
        {0, "STATIC", "Min.", SS_LEFT, 0, 54, 102, 20, 10},
        {71, "EDIT", "", kEdit, 0, 10, 116, 40, 12},
        {0, "STATIC", "kW", SS_LEFT, 0, 54, 118, 20, 10},
        {72, "EDIT", "", kEdit, 0, 10, 132, 40, 12},
        {0, "STATIC", "K", SS_LEFT, 0, 54, 134, 20, 10},
        {67, "STATIC", "", SS_LEFT, 0, 10, 148, 50, 10},
        {35, "BUTTON", "Thermostat Controllers", BS_GROUPBOX, 0, 160, 24, 118, 86},
        {21, "LISTBOX", "", LBS_NOTIFY | LBS_USETABSTOPS | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 0, 164, 36, 110, 52},
        {18, "BUTTON", "&Output >>..", kButton, 0, 164, 92, 60, 14},
        {64, "BUTTON", "&Advanced..", kButton, 0, 160, 116, 60, 14},
        {65, "BUTTON", "&Consumption..", kButton, 0, 160, 134, 60, 14},
        {1117, "BUTTON", "&Load...", kButton, 0, 224, 134, 50, 14},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 60, 172, 55, 14},
        {IDCANCEL, "BUTTON", "Cancel", kButton, 0, 130, 172, 55, 14},
    };
    r.dialogs.push_back(zrm::DialogTemplate(IDD_PEAKSHAVING, "Peak Shaving",
                                            DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 284, 192,
                                            std::move(items)));

    constexpr DWORD kList = LBS_NOTIFY | LBS_USETABSTOPS | WS_BORDER | WS_VSCROLL | WS_TABSTOP;
    std::vector<zrm::DialogItemTemplate> advanced = {
        {77, "EDIT", "", kEdit, 0, 10, 8, 30, 12},
        {0, "STATIC", "Max shave time (Min.)", SS_LEFT, 0, 44, 10, 80, 10},
        {79, "EDIT", "", kEdit, 0, 10, 24, 30, 12},
        {0, "STATIC", "Intern load period (s)", SS_LEFT, 0, 44, 26, 80, 10},
        {78, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 10, 40, 30, 60},
        {0, "STATIC", "Offset steps (K)", SS_LEFT, 0, 44, 42, 80, 10},
    };
    const struct {
        int group, check, list, button;
        const char *caption, *use, *label;
    } groups[] = {
        {36, 81, 22, 16, "Tariff period", "Use tariffs", "&Schedule.."},
        {37, 82, 20, 17, "Cold accumulation", "Use cold accumulate", "S&chedule.."},
        {112, 83, 76, 80, "Peak period", "Use peak meter", "Sc&hedule.."},
    };
    int x = 4;
    for (const auto& g : groups) {
        advanced.push_back({g.group, "BUTTON", g.caption, BS_GROUPBOX, 0, x, 58, 96, 100});
        advanced.push_back({g.check, "BUTTON", g.use, BS_AUTOCHECKBOX | WS_TABSTOP, 0, x + 4, 70, 88, 10});
        advanced.push_back({g.list, "LISTBOX", "", kList, 0, x + 4, 82, 88, 52});
        advanced.push_back({g.button, "BUTTON", g.label, kButton, 0, x + 4, 138, 60, 14});
        x += 100;
    }
    advanced.push_back({IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 80, 164, 55, 14});
    advanced.push_back({IDCANCEL, "BUTTON", "Cancel", kButton, 0, 150, 164, 55, 14});
    r.dialogs.push_back(zrm::DialogTemplate(IDD_PEAKSHAVING_ADVANCED, "Advanced",
                                            WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 0, 308, 184,
                                            std::move(advanced)));
}
