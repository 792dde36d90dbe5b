/*
 * Keeps the process-wide curve selection, creates and frees graph blocks, and owns their sample
 * rows. A graph block holds a number instead of a pointer to its rows, and Lock turns that number
 * into the rows. FreeGraphData hands the samples back before the block itself goes. A freed sample
 * block is parked, and the next Allocate reuses its memory.
 */
#include "CurveData.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "Settings.h"
#include "ZR32.h"

CurveSelection g_CurveSelection[MAX_CURVES];
char g_SelectionTitle[152];

void ClearCurveSelection() {
    std::memset(g_CurveSelection, 0, sizeof g_CurveSelection);
    std::memset(g_SelectionTitle, 0, sizeof g_SelectionTitle);
}

namespace SampleBlocks {
namespace {
std::map<uint32_t, std::unique_ptr<std::vector<SampleRow>>> g_blocks;
uint32_t g_next = 1;
uint16_t g_limit = 0;
// The block freed last, kept for the next load (paging loads one after the other).
std::unique_ptr<std::vector<SampleRow>> g_spare;
}  // namespace

uint32_t Allocate(uint16_t rows) {
    if (g_limit && rows > g_limit) return 0;
    // Numbers start at 1, which leaves 0 free to mean failure or no block.
    uint32_t h = g_next++;
    auto block = g_spare ? std::move(g_spare) : std::make_unique<std::vector<SampleRow>>();
    // Room for the most a graph holds: growing then copies nothing.
    block->reserve(rows > MAX_SAMPLES ? rows : MAX_SAMPLES);
    // Overwrites whatever a reused block still held, so it starts zero-filled like a new one.
    block->assign(rows, SampleRow{});
    g_blocks[h] = std::move(block);
    return h;
}

bool Grow(uint32_t handle, uint16_t rows) {
    auto it = g_blocks.find(handle);
    if (it == g_blocks.end() || (g_limit && rows > g_limit)) return false;
    // Up to MAX_SAMPLES rows fit the reserved memory, so row addresses stay valid while the block
    // grows.
    it->second->resize(rows, SampleRow{});
    return true;
}

std::vector<SampleRow>* Lock(uint32_t handle) {
    auto it = g_blocks.find(handle);
    return it == g_blocks.end() ? nullptr : it->second.get();
}

void Free(uint32_t handle) {
    auto it = g_blocks.find(handle);
    if (it == g_blocks.end()) return;
    // Replaces an earlier spare, so at most one freed block is kept.
    g_spare = std::move(it->second);
    g_blocks.erase(it);
}

void SetGrowthLimit(uint16_t rows) { g_limit = rows; }
}  // namespace SampleBlocks

GraphData* CreateGraphData() {
    // Memory from calloc must go back through free, as FreeGraphData does.
    auto* g = static_cast<GraphData*>(std::calloc(1, sizeof(GraphData)));
    if (!g) return nullptr;
    g->flManScaleMin = static_cast<float>(std::atof(HistviewText("ManScaleMin", "0.0", 9).c_str()));
    g->flManScaleMax = static_cast<float>(std::atof(HistviewText("ManScaleMax", "0.0", 9).c_str()));
    g->flMinRes = static_cast<float>(std::atof(HistviewText("flMinRes", "0.1", 3).c_str()));
    g->wPointStyle = static_cast<uint16_t>(HistviewInt("PointStyle", 0));
    g->wGridStyle = static_cast<uint16_t>(HistviewInt("GridStyle", 2));
    g->wMapMode = 7;
    switch (HistviewInt("iBackgroundColor", 0)) {
    case 1: g->crBackground = 0xC0C0C0; g->crForeground = 0x000000; break;
    case 2: g->crBackground = 0x000000; g->crForeground = 0xFFFFFF; break;
    default: g->crBackground = 0xFFFFFF; g->crForeground = 0x000000; break;
    }
    uint32_t option = static_cast<uint32_t>(HistviewInt("Option", 23));
    // With the default 23 (0x17) and TxtMode 0 the result is 0x97.
    option |= GetPrivateProfileInt("ZRCCTRL", "TxtMode", 0, TeskIniFile()) ? 0x100 : 0x80;
    g->dwOption = option;
    return g;
}

void FreeGraphData(GraphData* data) {
    if (!data) return;
    if (data->hSamples) SampleBlocks::Free(data->hSamples);
    std::free(data);
}
