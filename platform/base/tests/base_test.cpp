#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "windows.h"

TEST(Base, TypeWidthsMatchWindows) {
    static_assert(sizeof(LONG) == 4 && sizeof(DWORD) == 4 && sizeof(WORD) == 2 && sizeof(BYTE) == 1);
    static_assert(sizeof(WCHAR) == 2 && sizeof(SYSTEMTIME) == 16 && sizeof(RECT) == 16);
    static_assert(sizeof(WPARAM) == sizeof(void*) && sizeof(LPARAM) == sizeof(void*));
}

TEST(Base, WordMacros) {
    LONG l = MAKELONG(0x1234, 0xABCD);
    EXPECT_EQ(static_cast<DWORD>(l), 0xABCD1234u);
    EXPECT_EQ(LOWORD(l), 0x1234);
    EXPECT_EQ(HIWORD(l), 0xABCD);
    // Only the low 16 bits of each half count.
    EXPECT_EQ(static_cast<DWORD>(MAKELONG(0x11234, 0x2ABCD)), 0xABCD1234u);
    WPARAM w = MAKEWPARAM(7, 0x8000);
    EXPECT_EQ(LOWORD(w), 7);
    EXPECT_EQ(HIWORD(w), 0x8000);
    EXPECT_EQ(HIWORD(static_cast<LPARAM>(-1)), 0xFFFF);
    EXPECT_EQ(MAKEWORD(0x34, 0x12), 0x1234);
    EXPECT_EQ(LOBYTE(0x1234), 0x34);
    EXPECT_EQ(HIBYTE(0x1234), 0x12);
    COLORREF c = RGB(1, 2, 3);
    EXPECT_EQ(c, 0x030201u);
    EXPECT_EQ(GetRValue(c), 1);
    EXPECT_EQ(GetGValue(c), 2);
    EXPECT_EQ(GetBValue(c), 3);
    EXPECT_EQ(GET_X_LPARAM(MAKELPARAM(-5, 9)), -5);
}

TEST(Base, TickCountAdvancesWithSleep) {
    DWORD t0 = GetTickCount();
    Sleep(30);
    DWORD dt = GetTickCount() - t0;
    EXPECT_GE(dt, 30u);
}

TEST(Base, LastErrorIsPerThread) {
    SetLastError(ERROR_ACCESS_DENIED);
    DWORD other = 1;
    std::thread([&] { other = GetLastError(); }).join();
    EXPECT_EQ(other, 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(Base, CriticalSectionIsReentrantAndExclusive) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);  // the owner enters again
    std::atomic<bool> got{true};
    std::thread([&] { got = TryEnterCriticalSection(&cs); }).join();
    EXPECT_FALSE(got);
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    std::thread([&] {
        got = TryEnterCriticalSection(&cs);
        if (got) LeaveCriticalSection(&cs);
    }).join();
    EXPECT_TRUE(got);

    long counter = 0;
    std::vector<std::thread> ts;
    for (int i = 0; i < 4; ++i)
        ts.emplace_back([&] {
            for (int k = 0; k < 10000; ++k) {
                EnterCriticalSection(&cs);
                ++counter;
                LeaveCriticalSection(&cs);
            }
        });
    for (auto& t : ts) t.join();
    EXPECT_EQ(counter, 40000);
    DeleteCriticalSection(&cs);
}

TEST(Base, Interlocked) {
    LONG v = 5;
    EXPECT_EQ(InterlockedIncrement(&v), 6);
    EXPECT_EQ(InterlockedDecrement(&v), 5);
    EXPECT_EQ(InterlockedExchange(&v, 9), 5);
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 9), 9);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(InterlockedCompareExchange(&v, 2, 9), 1);
    EXPECT_EQ(v, 1);
}
