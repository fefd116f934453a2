// The Japanese texts: what a system whose user interface speaks Japanese
// shows.
#include "texts.h"

namespace rollimar::texts {

// Supplies the table that TextsFor returns for Language::Japanese, the language in force until
// ChooseLanguage sets another; Format fills the markers by number, so lastChance can name the
// module (%2) before the error's kind (%1), and initializers must keep TextTable's field order.
const TextTable kJapanese{
    .passwordRefusal = "パスワードには対応していません。",
    .passwordRefusalCaption = "エラー",
    .lastChanceCaption = "アプリケーション エラー",
    .lastChance = "モジュール %2 で例外 %1 が発生しました。\n%3.",

    .waitMessage = "テクスチャを補完しています...",

    .optionCaption = "設定",
    .optionGroup = "設定",
    .optionWidthLabel = "解像度(&W):",
    .optionFpsLabel = "描画速度(&S):",
    .optionFullScreen = "フルスクリーンで実行する(&F)",
    .optionShowFps = "FPSを表示する(&P)",
    .optionResample = "テクスチャを補完する(&R)",
    .optionStopSample = "見本の表示を停止する(&T)",
    .optionOk = "OK",
    .optionCancel = "キャンセル",

    .typeError = "'%1' のデータ型が不正です",
    .fetchError = "'%1' の取得に失敗しました",
    .keyCreateError = "キー %1 の作成に失敗しました",
    .writeError = "'%1' の設定に失敗しました",
    .notAnInteger = "'%1' は整数ではありません",
};

}  // namespace rollimar::texts
