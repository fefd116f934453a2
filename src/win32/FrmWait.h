// TFormWait: the small borderless notice that stands in the middle of the
// screen while the texture is averaged ("テクスチャを補完しています...").
#pragma once

#include "app.h"
#include "handles.h"
#include "window.h"

namespace rollimar {

class TFormWait : public BaseWindow<TFormWait> {
 public:
  // Creates the notice hidden: 192 x 40 client pixels at 96 dpi, top-most,
  // centred on the primary screen, owned by the application window.
  explicit TFormWait(Application& app);

  // Shows it and paints it completely before returning.
  void Show();

  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  LRESULT OnPaint();

  int dpi_;
  UniqueFont font_;
};

}  // namespace rollimar
