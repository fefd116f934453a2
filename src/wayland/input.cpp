// The seats' keyboards and pointers, and their events.
#include "input.h"

#include <unistd.h>

#include <algorithm>

#include "pacing.h"

namespace rollimar::wayland {

// Turns what the user does at the seats into a reason to end the run. Input owns the Seats; the
// static listeners in SeatEvents get a Seat as their data pointer, keep its keyboard and pointer
// in step with the announced capabilities, and reach End through its back pointer. A key or button
// press counts from the start, while pointer motion counts only after the grace that StartGrace
// opens. The listeners hold plain pointers to the Seat and its Input, so neither may move in
// memory while a seat is bound.
struct Input::Seat {
  Input* input = nullptr;
  uint32_t globalName = 0;
  SeatPtr seat;
  KeyboardPtr keyboard;
  PointerPtr pointer;
  // Where the pointer is on the surface it is over, in 24.8 fixed point.
  std::optional<std::pair<wl_fixed_t, wl_fixed_t>> place;
};

// The listeners, with access to Input's end.
struct SeatEvents {
  static Input::Seat& Of(void* data) { return *static_cast<Input::Seat*>(data); }

  // The event can come again as devices are plugged in or pulled out, so a device object is made
  // only when there is none yet. A cleared bit drops the object and, for the pointer, its last
  // place as well.
  static void Capabilities(void* data, wl_seat* seat, uint32_t capabilities) {
    Input::Seat& self = Of(data);
    const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
    if (keyboard && !self.keyboard) {
      self.keyboard.reset(wl_seat_get_keyboard(seat));
      wl_keyboard_add_listener(self.keyboard.get(), &kKeyboard, &self);
    } else if (!keyboard) {
      self.keyboard.reset();
    }
    if (pointer && !self.pointer) {
      self.pointer.reset(wl_seat_get_pointer(seat));
      wl_pointer_add_listener(self.pointer.get(), &kPointer, &self);
    } else if (!pointer) {
      self.pointer.reset();
      self.place.reset();
    }
  }
  static void SeatName(void*, wl_seat*, const char*) {}

  // The key map comes as a file we do not read.
  static void Keymap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) { close(fd); }
  static void KeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
  static void KeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
  static void Key(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t state) {
    if (state == WL_KEYBOARD_KEY_STATE_PRESSED) Of(data).input->End("a key");
  }
  static void Modifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
  static void RepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}

  static void PointerEnter(void* data, wl_pointer* pointer, uint32_t serial, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
    // A null surface hides the pointer's image; the request must carry the serial of this enter.
    wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
    Of(data).place = std::pair{x, y};
  }
  static void PointerLeave(void* data, wl_pointer*, uint32_t, wl_surface*) { Of(data).place.reset(); }
  static void Motion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
    Input::Seat& self = Of(data);
    // Without a known place there is nothing to compare with, so such a motion only sets one. The
    // place is followed during the grace too, so a move made then is not held against the pointer
    // later.
    const bool moved = self.place && *self.place != std::pair{x, y};
    self.place = std::pair{x, y};
    if (moved && self.input->GraceOver()) self.input->End("a pointer move");
  }
  static void Button(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t state) {
    if (state == WL_POINTER_BUTTON_STATE_PRESSED) Of(data).input->End("a button");
  }
  static void Axis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
  static void Frame(void*, wl_pointer*) {}
  static void AxisSource(void*, wl_pointer*, uint32_t) {}
  static void AxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
  static void AxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
  static void AxisValue120(void*, wl_pointer*, uint32_t, int32_t) {}

  static constexpr wl_seat_listener kSeat = {.capabilities = Capabilities, .name = SeatName};
  static constexpr wl_keyboard_listener kKeyboard = {
      .keymap = Keymap,
      .enter = KeyboardEnter,
      .leave = KeyboardLeave,
      .key = Key,
      .modifiers = Modifiers,
      .repeat_info = RepeatInfo,
  };
  static constexpr wl_pointer_listener kPointer = {
      .enter = PointerEnter,
      .leave = PointerLeave,
      .motion = Motion,
      .button = Button,
      .axis = Axis,
      .frame = Frame,
      .axis_source = AxisSource,
      .axis_stop = AxisStop,
      .axis_discrete = AxisDiscrete,
      .axis_value120 = AxisValue120,
  };
};

Input::Input() = default;
Input::~Input() = default;

void Input::AddSeat(wl_registry* registry, uint32_t name, uint32_t version) {
  auto seat = std::make_unique<Seat>();
  seat->input = this;
  seat->globalName = name;
  // Version 7 is the last whose events the listeners above know.
  seat->seat.reset(static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 7u))));
  // The listener's data is the Seat on the heap, whose address stays the same when the unique_ptr
  // moves into seats_.
  wl_seat_add_listener(seat->seat.get(), &SeatEvents::kSeat, seat.get());
  seats_.push_back(std::move(seat));
}

void Input::RemoveGlobal(uint32_t name) {
  std::erase_if(seats_, [name](const auto& seat) { return seat->globalName == name; });
}

void Input::Clear() noexcept { seats_.clear(); }

void Input::StartGrace(uint32_t nowMs) {
  if (!graceStartMs_) graceStartMs_ = nowMs;
}

// False until the grace has started. The unsigned difference survives a wrap of the count: from
// 4294967000 to 1204 is 1500 ms, which is just over.
bool Input::GraceOver() const noexcept { return graceStartMs_ && MonotonicMs() - *graceStartMs_ >= kMoveGraceMs; }

// The first reason stays. Only the pointer is kept, so callers pass string literals.
void Input::End(const char* reason) noexcept {
  if (endReason_ == nullptr) endReason_ = reason;
}

}  // namespace rollimar::wayland
