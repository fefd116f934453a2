// The display's power state: the watch registers its window for the console
// display's state and undoes that with the window; the saver draws and shows
// no frame while the display is off, keeps its cap when it comes back, and
// draws on while it is dimmed. The broadcasts carry real setting records, and
// recording functions stand in for the system's registration (Wine's only
// pretends to register).
#include "display_power.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "FrmMain.h"
#include "frame_clock.h"
#include "loop_steps.h"
#include "registry_store.h"
#include "settings.h"

namespace rollimar {
namespace {

// The arguments of one registration call. The GUID is held by value, because the call passes only
// a pointer to it.
struct Registration {
  HANDLE recipient;
  GUID setting;
  DWORD flags;
};

struct Recorded {
  std::vector<Registration> registered;
  std::vector<HPOWERNOTIFY> unregistered;
};
// The recording functions have the system's signatures, with no room for a context, so they find
// their record through this pointer. It is null outside a RecordingCalls, which therefore has to
// be declared before the watch or saver that calls them and outlive it.
Recorded* recorded = nullptr;
// Handles the recording functions give out: any value the system could.
HPOWERNOTIFY const kRegistration = reinterpret_cast<HPOWERNOTIFY>(0x5a5a);

HPOWERNOTIFY WINAPI RecordRegister(HANDLE recipient, LPCGUID setting, DWORD flags) {
  recorded->registered.push_back(Registration{recipient, *setting, flags});
  // Not null, since null is how the system's function reports failure.
  return kRegistration;
}

BOOL WINAPI RecordUnregister(HPOWERNOTIFY registration) {
  recorded->unregistered.push_back(registration);
  return TRUE;
}

// Puts the recording functions in place of the system's for one test.
class RecordingCalls {
 public:
  // The current functions are saved before they are replaced, so the destructor can put them back
  // whatever they were.
  RecordingCalls() : saved_(PowerSettingCalls()) {
    recorded = &calls;
    PowerSettingCalls() = PowerSettingFunctions{&RecordRegister, &RecordUnregister};
  }
  ~RecordingCalls() {
    PowerSettingCalls() = saved_;
    recorded = nullptr;
  }
  // A copy would put the functions back a second time, and recorded would still point at the first
  // object's calls.
  RecordingCalls(const RecordingCalls&) = delete;
  RecordingCalls& operator=(const RecordingCalls&) = delete;

  Recorded calls;

 private:
  PowerSettingFunctions saved_;
};

// A POWERBROADCAST_SETTING as the system sends it: the GUID, the length and
// the data right behind them.
class SettingRecord {
 public:
  // Data is declared as a single byte, so the size is counted from its offset: 16 bytes of GUID
  // and 4 of length, then 4 of state, 24 in all. The length argument sets only what the record
  // claims; all four bytes of state are there even when it says 2.
  SettingRecord(const GUID& setting, DWORD state, DWORD length = sizeof(DWORD))
      : bytes_(offsetof(POWERBROADCAST_SETTING, Data) + sizeof(DWORD)) {
    auto* record = reinterpret_cast<POWERBROADCAST_SETTING*>(bytes_.data());
    record->PowerSetting = setting;
    record->DataLength = length;
    std::memcpy(record->Data, &state, sizeof state);
  }
  // Points into this record, which must live until the message has been handled.
  LPARAM lParam() { return reinterpret_cast<LPARAM>(bytes_.data()); }

 private:
  std::vector<unsigned char> bytes_;
};

// Sent, not posted: the call returns only after the window has handled the message, so the record
// on the stack is still there when it is read. The result is the window's own answer.
LRESULT SendDisplayState(HWND window, DisplayState state) {
  SettingRecord record(kConsoleDisplayState, static_cast<DWORD>(state));
  return ::SendMessageW(window, WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, record.lParam());
}

HWND MakePlainWindow() {
  return ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

TEST(DisplayPowerWatchTest, RegistersForTheConsoleDisplayAndUndoesItWhenItGoes) {
  RecordingCalls calls;
  const HWND window = MakePlainWindow();
  ASSERT_NE(window, nullptr);
  {
    // The block ends the watch while its window still exists, so the undoing is seen apart from
    // the window's destruction.
    DisplayPowerWatch watch(window);
    ASSERT_EQ(calls.calls.registered.size(), 1u);
    EXPECT_EQ(calls.calls.registered[0].recipient, window);
    EXPECT_TRUE(::IsEqualGUID(calls.calls.registered[0].setting, kConsoleDisplayState));
    EXPECT_EQ(calls.calls.registered[0].flags, static_cast<DWORD>(DEVICE_NOTIFY_WINDOW_HANDLE));
    EXPECT_TRUE(calls.calls.unregistered.empty());
  }
  // Comparing the whole list checks both that it was undone exactly once and that the handle was
  // the one the registration gave.
  EXPECT_EQ(calls.calls.unregistered, std::vector<HPOWERNOTIFY>{kRegistration});
  ::DestroyWindow(window);
}

TEST(DisplayPowerWatchTest, TakesOnlyTheDisplaysStateFromWholeRecords) {
  RecordingCalls calls;
  // No window is needed, because the registration is only recorded and the events are handed to
  // the watch directly.
  DisplayPowerWatch watch(nullptr);
  const GUID otherSetting = {0x5d3e9a59, 0xe9d5, 0x4b00, {0xa6, 0xbd, 0xff, 0x34, 0xff, 0x51, 0x65, 0x48}};
  struct Case {
    const char* what;
    GUID setting;
    DWORD state;
    DWORD length;
    WPARAM event;
    bool taken;
    bool offAfter;
  };
  // One watch goes through all rows, so their order matters. The three refused rows come while the
  // display is off and carry state 1, on; taking one by mistake would make DisplayOff() false. Off
  // is sent again after dimmed so that the last row has something to change.
  const Case cases[] = {
      {"off", kConsoleDisplayState, 0, 4, PBT_POWERSETTINGCHANGE, true, true},
      {"another setting", otherSetting, 1, 4, PBT_POWERSETTINGCHANGE, false, true},
      {"too short a record", kConsoleDisplayState, 1, 2, PBT_POWERSETTINGCHANGE, false, true},
      {"another event", kConsoleDisplayState, 1, 4, PBT_APMRESUMEAUTOMATIC, false, true},
      {"dimmed", kConsoleDisplayState, 2, 4, PBT_POWERSETTINGCHANGE, true, false},
      {"off again", kConsoleDisplayState, 0, 4, PBT_POWERSETTINGCHANGE, true, true},
      {"on", kConsoleDisplayState, 1, 4, PBT_POWERSETTINGCHANGE, true, false},
  };
  for (const Case& c : cases) {
    SettingRecord record(c.setting, c.state, c.length);
    EXPECT_EQ(watch.OnPowerBroadcast(c.event, record.lParam()), c.taken) << c.what;
    EXPECT_EQ(watch.DisplayOff(), c.offAfter) << c.what;
  }
}

constexpr UINT kStepMs = 700;

TEST(DisplayPowerSaverTest, NoFrameWhileTheDisplayIsOffAndTheCapHoldsWhenItReturns) {
  // Declared first and so destroyed last, after the saver has undone its registration.
  RecordingCalls calls;
  Application app("display power");
  HWND saverWindow = nullptr;
  // Kept outside the block, because the counts are checked after the saver is gone.
  uint64_t beforeOff = 0, afterOff = 0, atOn = 0, afterOn = 0, atDimmed = 0, afterDimmed = 0;
  DWORD onTick = 0, afterOnTick = 0;
  {
    TROLLIMARSaver saver(app, nullptr);
    ASSERT_TRUE(saver.Create());
    saverWindow = saver.Handle();
    // The steps run inside the message loop, so the saver can draw between them. Each step first
    // reads the count for the state that is ending and then sends the next state.
    RunLoopSteps(app,
                 {
                     [&] {
                       beforeOff = saver.FramesShown();
                       EXPECT_EQ(SendDisplayState(saverWindow, DisplayState::Off), TRUE);
                     },
                     [&] {
                       afterOff = saver.FramesShown();
                       // The tick and the count are both taken before the display comes back, so a
                       // frame drawn while that message is handled falls within the measured span.
                       onTick = ::GetTickCount();
                       atOn = saver.FramesShown();
                       SendDisplayState(saverWindow, DisplayState::On);
                     },
                     [&] {
                       afterOnTick = ::GetTickCount();
                       afterOn = saver.FramesShown();
                       atDimmed = afterOn;
                       SendDisplayState(saverWindow, DisplayState::Dimmed);
                     },
                     [&] { afterDimmed = saver.FramesShown(); },
                 },
                 kStepMs);

    ASSERT_EQ(calls.calls.registered.size(), 1u);
    EXPECT_EQ(calls.calls.registered[0].recipient, saverWindow);
    EXPECT_TRUE(calls.calls.unregistered.empty());
  }
  EXPECT_EQ(calls.calls.unregistered, std::vector<HPOWERNOTIFY>{kRegistration}) << "not undone with the window";

  EXPECT_GT(beforeOff, 0u) << "no frame before the display went off";
  // Equality, with no frame to spare: the count was taken just before the message went out, on the
  // same thread.
  EXPECT_EQ(afterOff, beforeOff) << "frames drawn while the display was off";
  // The cap the saver ran at.
  RegistryStore store;
  TSaverSettings settings;
  LoadSettings(store, settings);
  const uint64_t period = FramePeriodMs(settings.FPS);
  std::printf(
      "frames: %llu before the display went off, %llu while it was off, %llu in %lu ms after it came back "
      "(period %llu ms), %llu while dimmed\n",
      static_cast<unsigned long long>(beforeOff), static_cast<unsigned long long>(afterOff - beforeOff),
      static_cast<unsigned long long>(afterOn - atOn), static_cast<unsigned long>(afterOnTick - onTick),
      static_cast<unsigned long long>(period), static_cast<unsigned long long>(afterDimmed - atDimmed));
  // The difference is taken in 32 bits before it is widened, so it holds across a wrap of the tick
  // count: from 0xFFFFFF00 to 0x000001BC is 0x2BC, 700 ms.
  const uint64_t elapsed = afterOnTick - onTick;
  EXPECT_GT(afterOn, atOn) << "no frame after the display came back";
  // With a period of 40 ms, 700 ms allow 17 frames and 2 to spare, 19. A saver that made up for
  // the frames missed in an equally long dark spell would show about 34. The spare ones cover the
  // ends of the span and the rounding down.
  EXPECT_LE(afterOn - atOn, elapsed / period + 2) << "a burst of frames after the display came back";
  EXPECT_GT(afterDimmed, atDimmed) << "no frame while dimmed";
}

}  // namespace
}  // namespace rollimar
