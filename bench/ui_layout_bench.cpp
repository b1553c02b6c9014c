// Cost of the UI's per-frame work on a screen of a few hundred elements: a
// pointer raycast (made on every press and release, and by IsPointerOverUI)
// and building the 2D draws.
#include <benchmark/benchmark.h>

#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/render/draw_list.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_resources.h"

using namespace engine;

namespace {

// `panels` panels of ten cells, each cell an image with a text child: the
// shape of a menu or a checklist, some levels deep.
struct Screenful {
    Engine eng;
    explicit Screenful(int panels) {
        Screen::SetSize(1080, 1920);
        GameObject* canvas = eng.world().CreateObject("Canvas");
        canvas->AddComponent<ui::Canvas>();
        for (int p = 0; p < panels; ++p) {
            GameObject* panel = eng.world().CreateObject("Panel", canvas->transform());
            auto* prt = panel->AddComponent<ui::RectTransform>();
            prt->anchoredPosition = {float(p % 4) * 200 - 300, float(p / 4) * 150 - 700};
            prt->sizeDelta = {180, 140};
            panel->AddComponent<ui::Image>();
            for (int c = 0; c < 10; ++c) {
                GameObject* cell = eng.world().CreateObject("Cell", panel->transform());
                auto* crt = cell->AddComponent<ui::RectTransform>();
                crt->SetAnchors({c / 10.0f, 0}, {(c + 1) / 10.0f, 1});
                crt->sizeDelta = {-2, -2};
                cell->AddComponent<ui::Image>()->fillMethod = ui::FillMethod::Vertical;
                GameObject* label = eng.world().CreateObject("Label", cell->transform());
                label->AddComponent<ui::Text>()->text.assign(1, char('0' + c));
            }
        }
    }
};

void BM_UiRaycast(benchmark::State& state) {
    Screenful s(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(UI::Raycast({540, 960}));
    state.SetItemsProcessed(state.iterations() * state.range(0) * 21);
}
BENCHMARK(BM_UiRaycast)->Arg(4)->Arg(24);

void BM_UiBuildDraws(benchmark::State& state) {
    Screenful s(static_cast<int>(state.range(0)));
    ui::UiResources resources;  // no device: the layout and the list, not font loading
    DrawList list;
    for (auto _ : state) {
        list.Clear();
        UI::Draw(list, resources);
        benchmark::DoNotOptimize(list.ui.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 21);
}
BENCHMARK(BM_UiBuildDraws)->Arg(4)->Arg(24);

}  // namespace
