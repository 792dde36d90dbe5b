// Small pieces the overview, the toolbox, the save and the program starts
// share: formatted texts, unit rows by a condition, texts for SQL text and
// the keys of every placed object.
#pragma once

#include <string>
#include <vector>

#include "NETCNF.h"
#include "VuvudRecords.h"
#include "ZRCObj.h"

std::string Formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A text for SQL text of our own: apostrophes swapped as the tables store
// them, then escaped.
std::string TableText(const std::string& text);
// The NETCNF rows of a condition ("where ..."); the status that ended the
// walk: 9 at the end, another value on a failure (not shown).
short UnitRows(const std::string& condition, std::vector<NETCNF>& rows);
// The first row of a condition: 0, 4 when there is none, else the failure (not shown).
short UnitRow(const std::string& condition, NETCNF& row);
// The keys of every placed object of the picture object.
std::vector<APPLKEY> PlacedKeys(CZrcObject& picture);
