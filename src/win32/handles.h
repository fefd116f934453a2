// Move-only owners for the Win32 resources the shell holds, one per cleanup
// rule and named after how they free: CloseHandle, RegCloseKey, DeleteObject,
// DeleteDC, ReleaseDC, selecting the previous object back, timeEndPeriod.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#include <windows.h>
// mmsystem.h needs windows.h first; users of UniqueTimePeriod link winmm.
#include <mmsystem.h>

#include <utility>

namespace rollimar {

// Owns one value of type T that Traits::Free releases; a null value is owned
// by nobody. put() hands the address to an API that writes a new value out.
template <typename T, typename Traits>
class UniqueResource {
 public:
  UniqueResource() noexcept = default;
  explicit UniqueResource(T value) noexcept : value_(value) {}
  UniqueResource(UniqueResource&& other) noexcept : value_(other.release()) {}
  UniqueResource& operator=(UniqueResource&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueResource(const UniqueResource&) = delete;
  UniqueResource& operator=(const UniqueResource&) = delete;
  ~UniqueResource() { reset(); }

  T get() const noexcept { return value_; }
  explicit operator bool() const noexcept { return value_ != T{}; }

  // Gives up ownership without freeing.
  T release() noexcept { return std::exchange(value_, T{}); }

  void reset(T value = T{}) noexcept {
    T old = std::exchange(value_, value);
    if (old != T{}) Traits::Free(old);
  }

  // Frees the current value and returns the slot for an out parameter.
  T* put() noexcept {
    reset();
    return &value_;
  }

 private:
  T value_{};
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

// A DC from GetDC, released with ReleaseDC on the same window (0 = the screen).
class WindowDc {
 public:
  WindowDc() noexcept = default;
  explicit WindowDc(HWND window) noexcept : window_(window), dc_(::GetDC(window)) {}
  // GetDCEx with the given DCX_ flags and no clip region.
  WindowDc(HWND window, DWORD flags) noexcept : window_(window), dc_(::GetDCEx(window, nullptr, flags)) {}
  WindowDc(WindowDc&& other) noexcept
      : window_(std::exchange(other.window_, nullptr)), dc_(std::exchange(other.dc_, nullptr)) {}
  WindowDc& operator=(WindowDc&& other) noexcept {
    if (this != &other) {
      reset();
      window_ = std::exchange(other.window_, nullptr);
      dc_ = std::exchange(other.dc_, nullptr);
    }
    return *this;
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  ~WindowDc() { reset(); }

  HDC get() const noexcept { return dc_; }
  HWND window() const noexcept { return window_; }
  explicit operator bool() const noexcept { return dc_ != nullptr; }

  void reset() noexcept {
    if (dc_ != nullptr) ::ReleaseDC(window_, dc_);
    dc_ = nullptr;
    window_ = nullptr;
  }

 private:
  HWND window_ = nullptr;
  HDC dc_ = nullptr;
};

// Selects a GDI object into a DC and selects the previous one back when it
// goes. Declare it after the owners of both the DC and the object, so that it
// is destroyed first.
class SelectedObject {
 public:
  SelectedObject() noexcept = default;
  SelectedObject(HDC dc, HGDIOBJ object) noexcept : dc_(dc), previous_(::SelectObject(dc, object)) {
    // SelectObject fails with null (HGDI_ERROR for regions); nothing to restore then.
    if (previous_ == HGDI_ERROR) previous_ = nullptr;
    if (previous_ == nullptr) dc_ = nullptr;
  }
  SelectedObject(SelectedObject&& other) noexcept
      : dc_(std::exchange(other.dc_, nullptr)), previous_(std::exchange(other.previous_, nullptr)) {}
  SelectedObject& operator=(SelectedObject&& other) noexcept {
    if (this != &other) {
      reset();
      dc_ = std::exchange(other.dc_, nullptr);
      previous_ = std::exchange(other.previous_, nullptr);
    }
    return *this;
  }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;
  ~SelectedObject() { reset(); }

  // The object that was selected before; null when the selection failed.
  HGDIOBJ previous() const noexcept { return previous_; }
  explicit operator bool() const noexcept { return previous_ != nullptr; }

  void reset() noexcept {
    if (dc_ != nullptr) ::SelectObject(dc_, previous_);
    dc_ = nullptr;
    previous_ = nullptr;
  }

 private:
  HDC dc_ = nullptr;
  HGDIOBJ previous_ = nullptr;
};

// Selects a logical palette into a DC and selects the previous one back (with
// the same background flag) when it goes. Same declaration order as
// SelectedObject.
class SelectedPalette {
 public:
  SelectedPalette() noexcept = default;
  SelectedPalette(HDC dc, HPALETTE palette, bool forceBackground = false) noexcept
      : dc_(dc),
        previous_(::SelectPalette(dc, palette, forceBackground ? TRUE : FALSE)),
        forceBackground_(forceBackground) {
    if (previous_ == nullptr) dc_ = nullptr;
  }
  SelectedPalette(SelectedPalette&& other) noexcept
      : dc_(std::exchange(other.dc_, nullptr)),
        previous_(std::exchange(other.previous_, nullptr)),
        forceBackground_(other.forceBackground_) {}
  SelectedPalette& operator=(SelectedPalette&& other) noexcept {
    if (this != &other) {
      reset();
      dc_ = std::exchange(other.dc_, nullptr);
      previous_ = std::exchange(other.previous_, nullptr);
      forceBackground_ = other.forceBackground_;
    }
    return *this;
  }
  SelectedPalette(const SelectedPalette&) = delete;
  SelectedPalette& operator=(const SelectedPalette&) = delete;
  ~SelectedPalette() { reset(); }

  HPALETTE previous() const noexcept { return previous_; }
  explicit operator bool() const noexcept { return previous_ != nullptr; }

  void reset() noexcept {
    if (dc_ != nullptr) ::SelectPalette(dc_, previous_, forceBackground_ ? TRUE : FALSE);
    dc_ = nullptr;
    previous_ = nullptr;
  }

 private:
  HDC dc_ = nullptr;
  HPALETTE previous_ = nullptr;
  bool forceBackground_ = false;
};

// Raises the system timer resolution to 1 ms for as long as it lives, so that
// timeGetTime and waits are accurate to the millisecond.
class UniqueTimePeriod {
 public:
  UniqueTimePeriod() noexcept : active_(::timeBeginPeriod(1) == TIMERR_NOERROR) {}
  UniqueTimePeriod(UniqueTimePeriod&& other) noexcept : active_(std::exchange(other.active_, false)) {}
  UniqueTimePeriod& operator=(UniqueTimePeriod&& other) noexcept {
    if (this != &other) {
      reset();
      active_ = std::exchange(other.active_, false);
    }
    return *this;
  }
  UniqueTimePeriod(const UniqueTimePeriod&) = delete;
  UniqueTimePeriod& operator=(const UniqueTimePeriod&) = delete;
  ~UniqueTimePeriod() { reset(); }

  // False when the system refused the 1 ms period.
  bool active() const noexcept { return active_; }

  void reset() noexcept {
    if (active_) ::timeEndPeriod(1);
    active_ = false;
  }

 private:
  bool active_ = false;
};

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
