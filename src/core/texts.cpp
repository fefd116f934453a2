// The messages of texts.h that carry an argument, put together from their
// fixed parts. Plain concatenation keeps the UTF-8 bytes of the names intact.
#include "texts.h"

namespace rollimar::texts {

namespace {

std::string Quoted(std::string_view argument, std::string_view tail) {
  std::string text;
  text.reserve(argument.size() + tail.size() + 2);
  text += '\'';
  text += argument;
  text += '\'';
  text += tail;
  return text;
}

}  // namespace

std::string TypeErrorText(std::string_view valueName) { return Quoted(valueName, " のデータ型が不正です"); }

std::string FetchErrorText(std::string_view valueName) { return Quoted(valueName, " の取得に失敗しました"); }

std::string KeyCreateErrorText(std::string_view keyName) {
  std::string text = "キー ";
  text += keyName;
  text += " の作成に失敗しました";
  return text;
}

std::string WriteErrorText(std::string_view valueName) { return Quoted(valueName, " の設定に失敗しました"); }

std::string NotAnIntegerText(std::string_view text) { return Quoted(text, " は整数ではありません"); }

std::string WidthInspectText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

std::string FpsInspectText(int fps) { return std::to_string(fps) + " FPS"; }

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  text += '.';
  return text;
}

std::string LastChanceText(std::string_view errorKind, std::string_view module, std::string_view message) {
  std::string text = "モジュール ";
  text += module;
  text += " で例外 ";
  text += errorKind;
  text += " が発生しました。\n";
  text += ErrorBoxText(message);
  return text;
}

}  // namespace rollimar::texts
