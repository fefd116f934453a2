// Move-only owners for the Win32 resources the shell holds, one per cleanup
// rule and named after how they free: CloseHandle, RegCloseKey, DeleteObject,
// DeleteDC, ReleaseDC, FreeLibrary, a COM object's Release, selecting the
// previous object back, timeEndPeriod.
// One owner template does the moves; each rule is a small storage record.
#pragma once

// The Windows targets define UNICODE, _UNICODE, NOMINMAX and
// WIN32_LEAN_AND_MEAN (rollimar_win32 gives them to every target linking it).
#if !defined(UNICODE) || !defined(_UNICODE) || !defined(NOMINMAX) || !defined(WIN32_LEAN_AND_MEAN)
#error "link rollimar_win32 (or define UNICODE, _UNICODE, NOMINMAX and WIN32_LEAN_AND_MEAN) to use handles.h"
#endif
#include <windows.h>
// mmsystem.h needs windows.h first; users of UniqueTimePeriod link winmm.
#include <mmsystem.h>

#include <utility>

namespace rollimar {

// Owns what one Storage holds and frees it exactly once. A Storage is a small
// copyable record of the resource's state: it default-constructs to "holds
// nothing", its own constructors acquire, Valid() tells whether it holds
// something and Free() gives that back. The owner adds what every owner
// needs and no storage should write again: moves that leave the source
// empty, reset, the destructor, and a test for emptiness.
template <typename Storage>
class UniqueAny : public Storage {
 public:
  using Storage::Storage;
  UniqueAny() noexcept = default;
  UniqueAny(UniqueAny&& other) noexcept : Storage(other.Take()) {}
  UniqueAny& operator=(UniqueAny&& other) noexcept {
    if (this != &other) {
      reset();
      Storage::operator=(other.Take());
    }
    return *this;
  }
  UniqueAny(const UniqueAny&) = delete;
  UniqueAny& operator=(const UniqueAny&) = delete;
  ~UniqueAny() { reset(); }

  explicit operator bool() const noexcept { return this->Valid(); }

  // Frees what is held now; the owner then holds nothing.
  void reset() noexcept {
    if (this->Valid()) this->Free();
    Storage::operator=(Storage{});
  }

 protected:
  Storage Take() noexcept { return std::exchange(static_cast<Storage&>(*this), Storage{}); }
};

// The storage of one handle value that Traits::Free releases; a null value is
// owned by nobody.
template <typename T, typename Traits>
class HandleStorage {
 public:
  HandleStorage() noexcept = default;
  explicit HandleStorage(T value) noexcept : value_(value) {}

  T get() const noexcept { return value_; }

 protected:
  bool Valid() const noexcept { return value_ != T{}; }
  void Free() const noexcept { Traits::Free(value_); }

  T value_{};
};

// An owner of one handle value, which can also hand it over: release() gives
// it up without freeing, reset(value) takes a new one, put() frees the
// current one and returns the slot for an API that writes a new value out.
template <typename T, typename Traits>
class UniqueResource : public UniqueAny<HandleStorage<T, Traits>> {
  using Owner = UniqueAny<HandleStorage<T, Traits>>;

 public:
  using Owner::Owner;
  using Owner::reset;

  T release() noexcept { return this->Take().get(); }
  void reset(T value) noexcept { Owner::operator=(Owner(value)); }
  T* put() noexcept {
    reset();
    return &this->value_;
  }
};

namespace handle_traits {
struct CloseHandle {
  static void Free(HANDLE h) noexcept { ::CloseHandle(h); }
};
struct RegCloseKey {
  static void Free(HKEY key) noexcept { ::RegCloseKey(key); }
};
struct DeleteObject {
  static void Free(HGDIOBJ object) noexcept { ::DeleteObject(object); }
};
struct DeleteDC {
  static void Free(HDC dc) noexcept { ::DeleteDC(dc); }
};
struct DestroyWindow {
  static void Free(HWND window) noexcept { ::DestroyWindow(window); }
};
struct FreeLibrary {
  static void Free(HMODULE module) noexcept { ::FreeLibrary(module); }
};
struct Release {
  template <typename T>
  static void Free(T* object) noexcept {
    object->Release();
  }
};
}  // namespace handle_traits

// Kernel handles whose failure value is null (mutex, event, thread). Not for
// CreateFileW, which fails with INVALID_HANDLE_VALUE.
using UniqueHandle = UniqueResource<HANDLE, handle_traits::CloseHandle>;
using UniqueHKey = UniqueResource<HKEY, handle_traits::RegCloseKey>;

// Pens, brushes, bitmaps, palettes, fonts: all freed with DeleteObject. Must
// not be selected into a DC when freed, so declare it before any SelectedObject.
template <typename T>
using UniqueGdiObject = UniqueResource<T, handle_traits::DeleteObject>;
using UniqueBitmap = UniqueGdiObject<HBITMAP>;
using UniquePalette = UniqueGdiObject<HPALETTE>;
using UniqueFont = UniqueGdiObject<HFONT>;
using UniqueBrush = UniqueGdiObject<HBRUSH>;

// A DC from CreateCompatibleDC / CreateDCW, freed with DeleteDC.
using UniqueMemoryDc = UniqueResource<HDC, handle_traits::DeleteDC>;

// A window this code created and must destroy. Release it in WM_NCDESTROY
// when the system destroys the window first (e.g. with its parent).
using UniqueWindow = UniqueResource<HWND, handle_traits::DestroyWindow>;

// A DLL loaded with LoadLibrary, freed with FreeLibrary. Declare it before
// every object that comes from it, so that they go first.
using UniqueModule = UniqueResource<HMODULE, handle_traits::FreeLibrary>;

// One reference to a COM object, given back with Release.
template <typename T>
class UniqueCom : public UniqueResource<T*, handle_traits::Release> {
 public:
  using UniqueResource<T*, handle_traits::Release>::UniqueResource;
  T* operator->() const noexcept { return this->get(); }
};

namespace handle_storage {

// A DC from GetDC (or GetDCEx), released with ReleaseDC on the same window
// (null: the screen).
class WindowDc {
 public:
  WindowDc() noexcept = default;
  explicit WindowDc(HWND window) noexcept : window_(window), dc_(::GetDC(window)) {}
  // GetDCEx with the given DCX_ flags and no clip region.
  WindowDc(HWND window, DWORD flags) noexcept : window_(window), dc_(::GetDCEx(window, nullptr, flags)) {}

  HDC get() const noexcept { return dc_; }
  HWND window() const noexcept { return window_; }

 protected:
  bool Valid() const noexcept { return dc_ != nullptr; }
  void Free() const noexcept { ::ReleaseDC(window_, dc_); }

 private:
  HWND window_ = nullptr;
  HDC dc_ = nullptr;
};

// A GDI object selected into a DC, and the one it replaced, which goes back.
class SelectedObject {
 public:
  SelectedObject() noexcept = default;
  SelectedObject(HDC dc, HGDIOBJ object) noexcept : dc_(dc), previous_(::SelectObject(dc, object)) {
    // SelectObject fails with null (HGDI_ERROR for regions); nothing to restore then.
    if (previous_ == HGDI_ERROR) previous_ = nullptr;
    if (previous_ == nullptr) dc_ = nullptr;
  }

  // The object that was selected before; null when the selection failed.
  HGDIOBJ previous() const noexcept { return previous_; }

 protected:
  bool Valid() const noexcept { return previous_ != nullptr; }
  void Free() const noexcept { ::SelectObject(dc_, previous_); }

 private:
  HDC dc_ = nullptr;
  HGDIOBJ previous_ = nullptr;
};

// A logical palette selected into a DC, and the one it replaced, which goes
// back with the same background flag.
class SelectedPalette {
 public:
  SelectedPalette() noexcept = default;
  SelectedPalette(HDC dc, HPALETTE palette, bool forceBackground = false) noexcept
      : dc_(dc),
        previous_(::SelectPalette(dc, palette, forceBackground ? TRUE : FALSE)),
        forceBackground_(forceBackground) {
    if (previous_ == nullptr) dc_ = nullptr;
  }

  HPALETTE previous() const noexcept { return previous_; }

 protected:
  bool Valid() const noexcept { return previous_ != nullptr; }
  void Free() const noexcept { ::SelectPalette(dc_, previous_, forceBackground_ ? TRUE : FALSE); }

 private:
  HDC dc_ = nullptr;
  HPALETTE previous_ = nullptr;
  bool forceBackground_ = false;
};

// A raised system timer resolution, in milliseconds; 0 when none is held.
class TimePeriod {
 public:
  TimePeriod() noexcept = default;
  explicit TimePeriod(UINT periodMs) noexcept
      : periodMs_(::timeBeginPeriod(periodMs) == TIMERR_NOERROR ? periodMs : 0) {}

  // False when the system refused the period.
  bool active() const noexcept { return periodMs_ != 0; }

 protected:
  bool Valid() const noexcept { return periodMs_ != 0; }
  void Free() const noexcept { ::timeEndPeriod(periodMs_); }

 private:
  UINT periodMs_ = 0;
};

}  // namespace handle_storage

// Declare a selection after the owners of both the DC and the object, so that
// it is destroyed first.
using WindowDc = UniqueAny<handle_storage::WindowDc>;
using SelectedObject = UniqueAny<handle_storage::SelectedObject>;
using SelectedPalette = UniqueAny<handle_storage::SelectedPalette>;
// The system timer at the given resolution for as long as it lives (1 ms
// makes timeGetTime and waits accurate to the millisecond).
using UniqueTimePeriod = UniqueAny<handle_storage::TimePeriod>;

// BeginPaint for WM_PAINT, EndPaint when it goes.
class PaintDc {
 public:
  explicit PaintDc(HWND window) noexcept : window_(window), dc_(::BeginPaint(window, &paint_)) {}
  PaintDc(const PaintDc&) = delete;
  PaintDc& operator=(const PaintDc&) = delete;
  ~PaintDc() { ::EndPaint(window_, &paint_); }

  HDC get() const noexcept { return dc_; }
  const PAINTSTRUCT& paint() const noexcept { return paint_; }

 private:
  HWND window_;
  PAINTSTRUCT paint_{};
  HDC dc_;
};

// Hides the mouse cursor once (ShowCursor FALSE) and shows it again once
// when it goes; the system counts hides and shows.
class HiddenCursor {
 public:
  HiddenCursor() noexcept { ::ShowCursor(FALSE); }
  HiddenCursor(const HiddenCursor&) = delete;
  HiddenCursor& operator=(const HiddenCursor&) = delete;
  ~HiddenCursor() { ::ShowCursor(TRUE); }
};

}  // namespace rollimar
