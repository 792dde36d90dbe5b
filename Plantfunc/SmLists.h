// The list views of the system-manager editors: a report-style list whose
// rows are copies of fixed records, one line per record.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "zrplatform/commctrl.h"

// A fixed text field as text (without its terminator), and filled from a text.
template <size_t N>
std::string ZrscField(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}
template <size_t N>
void ZrscSet(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

struct ZrscListColumn {
    std::string title;
    int width;
    int format;  // LVCFMT_LEFT or LVCFMT_RIGHT
};

// The rows are the list's own copies; the texts come from `Texts`.
template <class Row>
class ZrscRecordList {
public:
    // The texts of the shown columns.
    using TextsFn = std::vector<std::string> (*)(const Row&, bool compact);
    // The copy the list keeps of a row.
    using NormalizeFn = Row (*)(const Row&);

    void Attach(HWND list, const std::vector<ZrscListColumn>& columns, TextsFn texts, NormalizeFn normalize) {
        list_ = list;
        texts_ = texts;
        normalize_ = normalize;
        ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT);
        for (size_t i = 0; i < columns.size(); ++i) {
            LVCOLUMN c{};
            c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
            c.fmt = columns[i].format;
            c.cx = columns[i].width;
            c.pszText = const_cast<char*>(columns[i].title.c_str());
            c.iSubItem = static_cast<int>(i);
            ListView_InsertColumn(list_, static_cast<int>(i), &c);
        }
    }
    HWND window() const { return list_; }
    void SetCompact(bool compact) { compact_ = compact; }
    bool Compact() const { return compact_; }
    // Removes the first columns (the compact lists drop two), before rows are added.
    void DropLeadingColumns(int count) {
        for (int i = count - 1; i >= 0; --i) ListView_DeleteColumn(list_, i);
    }

    void Append(const Row& row) { Insert(static_cast<int>(rows_.size()), row); }
    void Replace(int index, const Row& row) {
        if (index < 0 || index >= Count()) return;
        Delete(index);
        Insert(index, row);
    }
    bool Get(int index, Row& row) const {
        if (index < 0 || index >= Count()) return false;
        row = rows_[static_cast<size_t>(index)];
        return true;
    }
    void Delete(int index) {
        if (index < 0 || index >= Count()) return;
        ListView_DeleteItem(list_, index);
        rows_.erase(rows_.begin() + index);
    }
    int Count() const { return static_cast<int>(rows_.size()); }
    const std::vector<Row>& Rows() const { return rows_; }
    std::vector<int> Selected() const {
        std::vector<int> out;
        for (int i = ListView_GetNextItem(list_, -1, LVNI_SELECTED); i >= 0;
             i = ListView_GetNextItem(list_, i, LVNI_SELECTED))
            out.push_back(i);
        return out;
    }
    int FirstSelected() const { return ListView_GetNextItem(list_, -1, LVNI_SELECTED); }

private:
    void Insert(int index, const Row& row) {
        rows_.insert(rows_.begin() + index, normalize_ ? normalize_(row) : row);
        const std::vector<std::string> t = texts_(rows_[static_cast<size_t>(index)], compact_);
        LVITEM it{};
        it.mask = LVIF_TEXT;
        it.iItem = index;
        it.pszText = const_cast<char*>(t.empty() ? "" : t[0].c_str());
        const int at = ListView_InsertItem(list_, &it);
        for (size_t c = 1; c < t.size(); ++c)
            ListView_SetItemText(list_, at, static_cast<int>(c), const_cast<char*>(t[c].c_str()));
    }

    HWND list_ = nullptr;
    TextsFn texts_ = nullptr;
    NormalizeFn normalize_ = nullptr;
    bool compact_ = false;
    std::vector<Row> rows_;
};

// The text of a cell.
inline std::string ZrscCellText(HWND list, int item, int column) {
    char text[128] = {};
    ListView_GetItemText(list, item, column, text, sizeof text);
    return text;
}
