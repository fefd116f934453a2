// Reads a fuzzer's input as a sequence of small fields; past its end every
// field reads as zero, so every input, however short, is a valid case.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace rollimar::fuzz {

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }

  uint16_t U16() {
    const uint16_t low = Byte();
    return static_cast<uint16_t>(low | Byte() << 8);
  }

  uint32_t U32() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(Byte()) << (8 * i);
    return value;
  }

  int32_t I32() { return static_cast<int32_t>(U32()); }

  // A number in lowest..highest taken from 32 bits.
  int32_t InRange(int32_t lowest, int32_t highest) {
    const uint32_t span = static_cast<uint32_t>(highest) - static_cast<uint32_t>(lowest) + 1u;
    return static_cast<int32_t>(static_cast<uint32_t>(lowest) + U32() % span);
  }

  std::string Bytes(std::size_t count) {
    count = std::min(count, size_ - at_);
    std::string bytes(reinterpret_cast<const char*>(data_ + at_), count);
    at_ += count;
    return bytes;
  }

  std::size_t Left() const { return size_ - at_; }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// A small deterministic generator for filling large buffers from one starting value.
class Xorshift32 {
 public:
  explicit Xorshift32(uint32_t seed) : state_(seed == 0 ? 0x9E3779B9u : seed) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }

 private:
  uint32_t state_;
};

}  // namespace rollimar::fuzz
