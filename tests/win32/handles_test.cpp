// The resource owners: each frees or puts back exactly once, and a moved-from
// owner does nothing. Checked on GDI objects, whose life the system reports,
// and on a stand-in for a COM object.
#include "handles.h"

#include <gtest/gtest.h>

#include <utility>

namespace rollimar {
namespace {

bool IsGdiObject(HGDIOBJ object) { return ::GetObjectType(object) != 0; }

TEST(HandlesTest, OwnerFreesOnceAfterMoves) {
  HBRUSH raw = ::CreateSolidBrush(RGB(1, 2, 3));
  ASSERT_TRUE(IsGdiObject(raw));
  {
    UniqueBrush first(raw);
    UniqueBrush second(std::move(first));
    EXPECT_FALSE(first);
    UniqueBrush third;
    third = std::move(second);
    EXPECT_EQ(third.get(), raw);
    EXPECT_TRUE(IsGdiObject(raw));
  }
  EXPECT_FALSE(IsGdiObject(raw));

  UniqueBrush replaced(::CreateSolidBrush(RGB(4, 5, 6)));
  HBRUSH old = replaced.get();
  replaced.reset(::CreateSolidBrush(RGB(7, 8, 9)));
  EXPECT_FALSE(IsGdiObject(old));
  HBRUSH kept = replaced.release();
  EXPECT_FALSE(replaced);
  EXPECT_TRUE(IsGdiObject(kept));
  ::DeleteObject(kept);
}

// Stands in for a COM object: one reference, counted down by Release.
struct CountedObject {
  ULONG references = 1;
  ULONG Release() { return --references; }
};

TEST(HandlesTest, ComReferenceIsGivenBackOnce) {
  CountedObject a;
  CountedObject b;
  {
    UniqueCom<CountedObject> first(&a);
    UniqueCom<CountedObject> second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(a.references, 1u);
    // An out-parameter slot: the reference held before goes first.
    *second.put() = &b;
    EXPECT_EQ(a.references, 0u);
    EXPECT_EQ(second->references, 1u);
  }
  EXPECT_EQ(a.references, 0u);
  EXPECT_EQ(b.references, 0u);
}

TEST(HandlesTest, SelectionsArePutBackInReverseOrder) {
  WindowDc screen(nullptr);
  ASSERT_TRUE(screen);
  UniqueMemoryDc dc(::CreateCompatibleDC(screen.get()));
  ASSERT_TRUE(dc);
  UniqueBitmap bitmap(::CreateCompatibleBitmap(screen.get(), 8, 8));
  UniqueFont font(::CreateFontW(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma"));
  const HGDIOBJ stockBitmap = ::GetCurrentObject(dc.get(), OBJ_BITMAP);
  const HGDIOBJ stockFont = ::GetCurrentObject(dc.get(), OBJ_FONT);
  {
    SelectedObject selectedBitmap(dc.get(), bitmap.get());
    SelectedObject selectedFont(dc.get(), font.get());
    EXPECT_EQ(selectedBitmap.previous(), stockBitmap);
    EXPECT_EQ(::GetCurrentObject(dc.get(), OBJ_BITMAP), bitmap.get());
    EXPECT_EQ(::GetCurrentObject(dc.get(), OBJ_FONT), font.get());

    SelectedObject moved(std::move(selectedFont));
    moved.reset();
    EXPECT_EQ(::GetCurrentObject(dc.get(), OBJ_FONT), stockFont);
  }
  EXPECT_EQ(::GetCurrentObject(dc.get(), OBJ_BITMAP), stockBitmap);

  // A failed selection has nothing to put back.
  SelectedObject failed(dc.get(), nullptr);
  EXPECT_FALSE(failed);
}

TEST(HandlesTest, PaletteIsSelectedBack) {
  WindowDc screen(nullptr);
  UniqueMemoryDc dc(::CreateCompatibleDC(screen.get()));
  struct {
    WORD version = 0x300;
    WORD count = 1;
    PALETTEENTRY entries[1] = {{10, 20, 30, 0}};
  } log;
  UniquePalette palette(::CreatePalette(reinterpret_cast<const LOGPALETTE*>(&log)));
  ASSERT_TRUE(palette);
  const HGDIOBJ before = ::GetCurrentObject(dc.get(), OBJ_PAL);
  {
    SelectedPalette selected(dc.get(), palette.get());
    EXPECT_EQ(::GetCurrentObject(dc.get(), OBJ_PAL), palette.get());
  }
  EXPECT_EQ(::GetCurrentObject(dc.get(), OBJ_PAL), before);
}

}  // namespace
}  // namespace rollimar
