// The parameter lists of system-manager units: wider entries, and the
// unit's domain and subnet.
#pragma once

#include "PARLIST.h"

#pragma pack(push, 1)
// One parameter of a system-manager list.
struct ParListEntryZRSC {
    char szIdCode[14];
    uint8_t byNet;
    uint8_t byUnit;
    uint16_t wBlockType;
    uint16_t wBlockNo;
    uint16_t wParNo;
    uint16_t wFourth;
};

struct PARLISTZRSC {
    char szParListName[17];  // key 0
    char szParListTitle[31];
    uint8_t byCnt;
    ParListEntryZRSC pa[50];
    char domain[8];
    char subnet[8];
};
#pragma pack(pop)

static_assert(sizeof(ParListEntryZRSC) == 24);
static_assert(sizeof(PARLISTZRSC) == 1265);
static_assert(offsetof(PARLISTZRSC, domain) == 1249);
static_assert(offsetof(PARLISTZRSC, subnet) == 1257);

class CMySQLPARLISTZRSC : public CMySQLParListTable<CMySQLPARLISTZRSC> {
public:
    static const zrpar::ListTable& Table();
};
