// The report lines of a suction-pressure optimiser: its settings and its
// evaporator and compressor loops, two lines a loop.
#pragma once

#include <string>
#include <vector>

#include "FunctionReport.h"

// The message of a reference row's flags (later ones replace earlier ones)
// and whether the row is in conflict (every message but "needs approval").
std::string ReportFlagMessage(uint16_t flags, bool& conflict);
// The settings of slot 1 (nothing when the function has no such row).
std::vector<McfReport::ReportLine> OptimiserSettingsReport(uint8_t number);
// The loops of a reference section: slot type 1 the evaporators, 2 the compressor.
std::vector<McfReport::ReportLine> OptimiserReferenceReport(const char* gateway, uint8_t number, uint8_t slotType,
                                                            uint8_t slot, const std::string& caption);
// The loop letter and the text of a parameter group from ZrcType.ini and ZRCDES ('?' and "???" when not found).
char OptimiserParameterText(const char* zrcId, const char* desId, bool output, const uint8_t* group,
                            std::string& text);
