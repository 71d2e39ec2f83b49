// Slice views on screen: 300 slices of a 512 × 512 16-bit series shown one after
// another in a 1024 × 1024 slice view, each painted before the next
// (BM_LxSliceView_PaintedSlices), beside the slice renderer alone rendering the
// same 300 slices at the same size on the calling thread (BM_LxSliceRenderer_Slices,
// and again inside the first one, whose counters give both rates of the same run
// and what showing a slice adds to rendering it). BM_LxSliceView_Paint is one paint
// of the view alone (the picture ready). BM_LxSliceView_PanStep is one step of a
// Ctrl+left pan drag, from the injected move to the painted picture, beside the
// 16.7 ms of a 60 Hz frame ("steps_per_frame": how many steps fit in one frame).
// BM_LxSliceView_WheelSteps/<rate>: 300 wheel steps over the cached slices at 60, 200
// and 1,000 steps a second, the view rendering in the background as the program
// does, beside the same view showing the slices one after another without input
// (each painted before the next is asked for, "idle_painted_per_s", as in
// BM_LxSliceView_PaintedSlices): "painted_per_s" during the steps,
// "share_of_target" that rate over the target (0.9 of the view's rate without
// input, at most 60 a second; 1 or more meets it), "last_ms" from the last step to
// the paint of the last slice.
// BM_CMainFrame_WheelSteps/<ms>: the same 300 steps in the program's main window
// (ribbon, status bar and panes beside a 1024 × 1024 slice view), each step one
// press and release of the wheel's button sent through the display's test
// extension from a thread of its own every <ms> milliseconds, as a spin from
// outside (xdotool) is, handled by the toolkit's main loop: "painted_per_s" while
// the steps come, "painted_per_step" (1 or more: every step painted), "last_ms"
// from the last step sent to the paint of the last slice, "lost_steps" the steps
// that never reached the view. Targets: at 1 ms, 60 painted a second and 150 ms;
// at 16 ms, every step.
// Needs a display (xvfb-run).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/timer.h>

#include "CLynmarDoc.h"
#include "CMainFrame.h"
#include "LxBenchScene.h"
#include "LxSliceRenderer.h"
#include "LxSliceView.h"
#include "LxTestDocument.h"
#include "LxTestFrame.h"
#include "LxTestWindowInput.h"
#include "LxMessages.h"
#include "ViewParams.h"

// Last: Xlib's macros (None, Status, Bool) would rename what the headers above declare.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace
{
constexpr int kView = 1024;
constexpr int kSlices = 300;
constexpr double kCenter = 2000;
constexpr double kWidth = 2000;

LxBenchScene& TheScene()
{
    static LxBenchScene scene(kSlices, "wins");
    return scene;
}

void Pump()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (loop != nullptr && loop->Pending())
        loop->Dispatch();
    wxTheApp->ProcessPendingEvents();
}

/// A 1024 × 1024 slice view in a frame, counting its paints.
class ShownView
{
public:
    ShownView()
    {
        m_frame = new LxTestFrame(wxSize(kView, kView));
        m_view = dynamic_cast<LxSliceView*>(wxCLASSINFO(LxSliceView)->CreateObject());
        m_view->Create(m_frame);
        m_view->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
            ++m_paints;
            m_lastPaint = std::chrono::steady_clock::now();
            event.Skip();
        });
        m_frame->SendSizeEvent();
        m_document.SetProject(TheScene().Project());
        m_document.AddView(m_view);
        m_view->SetProject(TheScene().Project());
        m_frame->InitialUpdateFrame(&m_document, true);
        m_frame->SendSizeEvent();
        m_view->GetViewParams()->SetWL(kCenter);
        m_view->GetViewParams()->SetWW(kWidth);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!m_view->IsShownOnScreen() && std::chrono::steady_clock::now() < end)
            Pump();
    }
    ~ShownView() { m_frame->Destroy(); }

    LxSliceView* View() const { return m_view; }
    bool Ok() const { return m_view != nullptr && m_view->GetClientSize() == wxSize(kView, kView); }
    /// Shows the slice and waits until a paint has shown it.
    bool ShowSlice(int slice)
    {
        const long before = m_paints;
        m_view->SetSlice(TheScene().Location(slice), true, false);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (m_paints == before && std::chrono::steady_clock::now() < end)
        {
            m_view->Update();
            if (m_paints == before)
                Pump();
        }
        return m_paints > before;
    }
    /// Sends the view a mouse message at a window point with Ctrl and the left button held.
    void Mouse(wxEventType type, const wxPoint& p)
    {
        wxMouseEvent event(type);
        event.SetEventObject(m_view);
        event.SetPosition(p);
        event.SetControlDown(true);
        event.SetLeftDown(type != wxEVT_LEFT_UP);
        m_view->GetEventHandler()->ProcessEvent(event);
    }
    long Paints() const { return m_paints; }
    std::chrono::steady_clock::time_point LastPaint() const { return m_lastPaint; }
    /// Shows the slice as the program does, rendered in the background, and
    /// waits until a paint has shown it.
    bool ShowSliceAsync(int slice)
    {
        const long before = m_paints;
        m_view->SetSlice(TheScene().Location(slice), true, true);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while ((m_paints == before || m_view->GetRenderer()->IsUpdating()) && std::chrono::steady_clock::now() < end)
        {
            Pump();
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return m_paints > before;
    }
    /// One wheel step forward, as the window system delivers it.
    void WheelStep() { LxWheel(m_view); }
    bool Paint()
    {
        const long before = m_paints;
        m_view->Refresh(false);
        m_view->Update();
        return m_paints > before;
    }

private:
    LxTestDocument m_document;
    LxTestFrame* m_frame = nullptr;
    LxSliceView* m_view = nullptr;
    long m_paints = 0;
    std::chrono::steady_clock::time_point m_lastPaint;
};

/// One view for every benchmark, made on first use and destroyed before wx ends.
std::unique_ptr<ShownView>& TheView()
{
    static std::unique_ptr<ShownView> view;
    if (!view)
        view = std::make_unique<ShownView>();
    return view;
}

/// A slice renderer drawing the scene's slices at the view's size on the
/// calling thread, its slice cache filled once.
class AloneRenderer
{
public:
    AloneRenderer()
    {
        m_renderer.SetProject(TheScene().Project());
        m_renderer.SetWndSize(LxSize(kView, kView));
        m_renderer.GetViewParams().SetWL(kCenter);
        m_renderer.GetViewParams().SetWW(kWidth);
        RenderAll();
    }
    /// Renders the 300 slices; false when a pass fails.
    bool RenderAll()
    {
        for (int slice = 0; slice < kSlices; ++slice)
        {
            m_renderer.SetSlice(TheScene().Location(slice));
            if (!m_renderer.Update(false, nullptr, UPDATE_SLICE))
                return false;
        }
        return true;
    }

private:
    LxSliceRenderer m_renderer;
};

double SecondsOf(const std::function<bool()>& work, bool& ok)
{
    const auto start = std::chrono::steady_clock::now();
    ok = work() && ok;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_LxSliceRenderer_Slices(benchmark::State& state)
{
    if (!TheScene().Project())
        return state.SkipWithError("the series did not open");
    AloneRenderer renderer;
    for (auto _ : state)
        if (!renderer.RenderAll())
            return state.SkipWithError("a pass failed");
    state.SetItemsProcessed(state.iterations() * kSlices);
}

/// Each iteration shows the 300 slices in the view, each painted before the
/// next, and renders them with the renderer alone (not timed): the counters
/// give both rates of the same run and what showing adds to rendering
/// ("paint_share": 0.25 means showing a slice takes a quarter longer than
/// rendering it).
void BM_LxSliceView_PaintedSlices(benchmark::State& state)
{
    if (!TheScene().Project())
        return state.SkipWithError("the series did not open");
    ShownView& shown = *TheView();
    if (!shown.Ok())
        return state.SkipWithError("the view did not get its size");
    AloneRenderer alone;
    auto showAll = [&shown] {
        for (int slice = 0; slice < kSlices; ++slice)
            if (!shown.ShowSlice(slice))
                return false;
        return true;
    };
    bool ok = showAll(); // the view's own cache filled once
    double viewSeconds = 0;
    double aloneSeconds = 0;
    for (auto _ : state)
    {
        viewSeconds += SecondsOf(showAll, ok);
        state.PauseTiming();
        aloneSeconds += SecondsOf([&alone] { return alone.RenderAll(); }, ok);
        state.ResumeTiming();
    }
    if (!ok)
        return state.SkipWithError("a slice was not shown");
    const double slices = double(state.iterations()) * kSlices;
    state.counters["painted_per_s"] = slices / viewSeconds;
    state.counters["rendered_per_s"] = slices / aloneSeconds;
    state.counters["paint_share"] = viewSeconds / aloneSeconds - 1.0;
    state.SetItemsProcessed(state.iterations() * kSlices);
}

void BM_LxSliceView_Paint(benchmark::State& state)
{
    if (!TheScene().Project())
        return state.SkipWithError("the series did not open");
    ShownView& shown = *TheView();
    if (!shown.Ok() || !shown.ShowSlice(0))
        return state.SkipWithError("the view did not show its slice");
    for (auto _ : state)
        if (!shown.Paint())
            return state.SkipWithError("no paint");
    state.SetItemsProcessed(state.iterations() * kView * kView);
}
/// Each iteration is one move of a pan drag, painted before the next; the drag
/// goes back and forth by 16 pixels.
void BM_LxSliceView_PanStep(benchmark::State& state)
{
    if (!TheScene().Project())
        return state.SkipWithError("the series did not open");
    ShownView& shown = *TheView();
    if (!shown.Ok() || !shown.ShowSlice(0))
        return state.SkipWithError("the view did not show its slice");
    const wxPoint anchor(kView / 2, kView / 2);
    shown.Mouse(wxEVT_LEFT_DOWN, anchor);
    long step = 0;
    const long paintsBefore = shown.Paints();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        ++step;
        shown.Mouse(wxEVT_MOTION, anchor + wxPoint((step % 2) * 16, (step % 2) * 8));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const bool painted = shown.Paints() - paintsBefore >= step;
    shown.Mouse(wxEVT_LEFT_UP, anchor);
    if (!painted)
        return state.SkipWithError("a step was not painted");
    state.counters["steps_per_frame"] = (1.0 / 60.0) / (seconds / double(step));
    state.SetItemsProcessed(state.iterations() * kView * kView);
}

/// Each iteration: the 300 slices shown one after another without input, then 300
/// wheel steps from slice 0 at state.range(0) steps a second, the events handled
/// between the steps as they come; what arrives late is handled at once, as
/// queued events are.
void BM_LxSliceView_WheelSteps(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    if (!TheScene().Project())
        return state.SkipWithError("the series did not open");
    ShownView& shown = *TheView();
    if (!shown.Ok() || !shown.ShowSlice(0))
        return state.SkipWithError("the view did not show its slice");
    const double rate = double(state.range(0));
    bool ok = true;
    double idleSeconds = 0;
    double stepSeconds = 0;
    long stepPaints = 0;
    double lastMs = 0;
    long steps = 0;
    for (auto _ : state)
    {
        // Without input: every slice painted before the next is asked for, as
        // BM_LxSliceView_PaintedSlices does (the cache filled once).
        idleSeconds += SecondsOf(
            [&shown] {
                for (int slice = 0; slice < kSlices; ++slice)
                    if (!shown.ShowSlice(slice))
                        return false;
                return true;
            },
            ok);
        ok = shown.ShowSliceAsync(0) && ok;
        const long paintsBefore = shown.Paints();
        const Clock::time_point start = Clock::now();
        Clock::time_point last = start;
        for (int step = 1; step < kSlices; ++step)
        {
            const Clock::time_point due = start + std::chrono::duration_cast<Clock::duration>(
                                                      std::chrono::duration<double>(step / rate));
            while (Clock::now() < due)
            {
                Pump();
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
            shown.WheelStep();
            last = Clock::now();
            ++steps;
        }
        const long paintsDuring = shown.Paints() - paintsBefore;
        stepSeconds += std::chrono::duration<double>(last - start).count();
        stepPaints += paintsDuring;
        const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
        while ((shown.View()->GetRenderer()->IsUpdating() || LxHasSentMessages()) && Clock::now() < end)
            Pump();
        Pump();
        ok = ok && shown.View()->GetSlice().GetImageSliceIndex() == kSlices - 1 && shown.LastPaint() >= last;
        lastMs = std::max(lastMs, std::chrono::duration<double, std::milli>(shown.LastPaint() - last).count());
    }
    if (!ok)
        return state.SkipWithError("a slice was not shown");
    const double idleRate = double(state.iterations()) * kSlices / idleSeconds;
    const double paintedRate = double(stepPaints) / stepSeconds;
    state.counters["idle_painted_per_s"] = idleRate;
    state.counters["painted_per_s"] = paintedRate;
    state.counters["share_of_target"] = paintedRate / std::min(0.9 * idleRate, 60.0);
    state.counters["last_ms"] = lastMs;
    state.SetItemsProcessed(steps);
}

/// The program's main window with the scene's project, its view counting paints.
class MainWindow
{
public:
    MainWindow()
    {
        auto* document = new CLynmarDoc;
        m_frame = new CMainFrame;
        if (!m_frame->Create(document))
            return;
        m_frame->SetSize(wxRect(0, 0, 1280, 1024));
        m_frame->Show();
        if (!document->AttachProject(TheScene().Project(), LxSliceLoc()))
            return;
        m_view = document->GetActiveSliceView();
        if (m_view == nullptr)
            return;
        m_view->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
            event.Skip();
            ++m_paints;
            if (!m_view->GetRenderer()->IsUpdating())
                m_shown.push_back({Clock::now(), m_view->GetSlice().GetImageSliceIndex()});
        });
        m_view->GetViewParams()->SetWL(kCenter);
        m_view->GetViewParams()->SetWW(kWidth);
        _RunUntil([this] { return m_view->IsShownOnScreen() && !m_view->GetRenderer()->IsUpdating(); },
                  std::chrono::seconds(10));
    }
    ~MainWindow()
    {
        if (m_frame != nullptr)
            m_frame->Destroy();
        Pump();
    }
    LxSliceView* View() const { return m_view; }

    /// The view's first slice shown, then 300 steps forward `interval` apart from a
    /// thread sending the wheel's button to the display; false without a display
    /// or when the slice the steps ended on was not painted. `lostSteps`: the
    /// steps that never reached the view.
    bool Spin(std::chrono::microseconds interval, double& paintedPerSecond, double& paintedPerStep, double& lastMs,
              int& lostSteps)
    {
        m_view->SetSlice(TheScene().Location(0), true, false);
        m_view->Refresh();
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return false;
        const wxPoint centre = m_view->GetScreenRect().GetPosition() + m_view->GetClientSize() / 2;
        XTestFakeMotionEvent(display, -1, centre.x, centre.y, CurrentTime);
        XSync(display, False);
        // Settled: the slice painted and the pointer's arrival handled.
        _RunUntil([this] { return !m_view->GetRenderer()->IsUpdating(); }, std::chrono::seconds(5));
        Pump();
        m_shown.clear();
        const long paintsBefore = m_paints;
        std::atomic<bool> sent{false};
        Clock::time_point first;
        Clock::time_point last;
        long paintsDuring = 0;
        std::thread sender([&] {
            first = Clock::now();
            for (int step = 1; step < kSlices; ++step)
            {
                std::this_thread::sleep_until(first + interval * (step - 1));
                // Button 4 is the wheel turned away from the user: the next slice.
                XTestFakeButtonEvent(display, 4, True, CurrentTime);
                XTestFakeButtonEvent(display, 4, False, CurrentTime);
                XFlush(display);
            }
            last = Clock::now();
            XSync(display, False);
            sent = true;
        });
        bool countedDuring = false;
        _RunUntil(
            [&] {
                if (sent && !countedDuring)
                {
                    paintsDuring = m_paints - paintsBefore;
                    countedDuring = true;
                }
                return sent && !m_shown.empty() && m_shown.back().slice == kSlices - 1;
            },
            std::chrono::seconds(10));
        // A step the display lost leaves the view short of the last slice: its paint of the slice it shows counts.
        _RunUntil([this] { return !m_view->GetRenderer()->IsUpdating() && !LxHasSentMessages(); },
                  std::chrono::seconds(5));
        Pump();
        sender.join();
        XCloseDisplay(display);
        // The first paint of the slice the steps ended on (the last one, unless the display lost a step).
        const int ended = m_view->GetSlice().GetImageSliceIndex();
        if (m_shown.empty() || m_shown.back().slice != ended)
            return false;
        const auto before = std::find_if(m_shown.rbegin(), m_shown.rend(), [ended](const Shown& s) { return s.slice != ended; });
        const double seconds = std::chrono::duration<double>(last - first).count();
        paintedPerSecond = double(paintsDuring) / seconds;
        paintedPerStep = double(m_paints - paintsBefore) / double(kSlices - 1);
        lastMs = std::chrono::duration<double, std::milli>(before.base()->time - last).count();
        lostSteps = kSlices - 1 - ended;
        return true;
    }

private:
    using Clock = std::chrono::steady_clock;

    /// Runs the toolkit's main loop, as the program does, until `done` holds
    /// (asked every millisecond) or the time is over.
    static void _RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
    {
        if (done())
            return;
        wxEventLoop loop;
        const Clock::time_point end = Clock::now() + limit;
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (done() || Clock::now() > end)
                loop.Exit();
        });
        timer.Start(1);
        loop.Run();
        timer.Stop();
    }

    CMainFrame* m_frame = nullptr;
    LxSliceView* m_view = nullptr;
    long m_paints = 0;
    /// The paints that showed a finished pass: when, and the slice.
    struct Shown
    {
        Clock::time_point time;
        int slice;
    };
    std::vector<Shown> m_shown;
};

void BM_CMainFrame_WheelSteps(benchmark::State& state)
{
    if (!TheScene().Project())
        return state.SkipWithError("the series did not open");
    MainWindow window;
    if (window.View() == nullptr)
        return state.SkipWithError("the main window did not show the series");
    double perSecond = 0;
    double perStep = 0;
    double lastMs = 0;
    double worstPerSecond = 1e9;
    double worstPerStep = 1e9;
    double worstLastMs = 0;
    int lost = 0;
    int lostSteps = 0;
    for (auto _ : state)
    {
        if (!window.Spin(std::chrono::microseconds(state.range(0) * 1000), perSecond, perStep, lastMs, lostSteps))
            return state.SkipWithError("the last slice was not painted");
        worstPerSecond = std::min(worstPerSecond, perSecond);
        worstPerStep = std::min(worstPerStep, perStep);
        worstLastMs = std::max(worstLastMs, lastMs);
        lost += lostSteps;
    }
    state.counters["lost_steps"] = lost;
    state.counters["painted_per_s"] = worstPerSecond;
    state.counters["painted_per_step"] = worstPerStep;
    state.counters["last_ms"] = worstLastMs;
    state.counters["view_w"] = window.View()->GetClientSize().x;
    state.counters["view_h"] = window.View()->GetClientSize().y;
    state.SetItemsProcessed(state.iterations() * (kSlices - 1));
}
} // namespace

BENCHMARK(BM_LxSliceRenderer_Slices)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LxSliceView_PaintedSlices)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LxSliceView_Paint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LxSliceView_PanStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LxSliceView_WheelSteps)->Arg(60)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
// Last: the main window becomes the application's main window.
BENCHMARK(BM_CMainFrame_WheelSteps)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

namespace
{
class BenchApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

/// The main window keeps its settings in a scratch folder, not the user's.
class ScratchSettings
{
public:
    ScratchSettings()
        : m_folder(std::filesystem::temp_directory_path() / ("velmora-wins-bench-user-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(m_folder);
        ::setenv("XDG_CONFIG_HOME", (m_folder / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_folder / "data").c_str(), 1);
    }
    ~ScratchSettings()
    {
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }

private:
    std::filesystem::path m_folder;
};
} // namespace

int main(int argc, char** argv)
{
    const ScratchSettings settings;
    benchmark::Initialize(&argc, argv);
    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
        return 2;
    {
        wxEventLoop loop;
        wxEventLoopActivator active(&loop);
        benchmark::RunSpecifiedBenchmarks();
        TheView().reset();
    }
    benchmark::Shutdown();
    wxEntryCleanup();
    return 0;
}
