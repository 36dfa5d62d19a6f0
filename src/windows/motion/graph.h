#pragma once
// The position and velocity graph: a sampler that runs on window 2's turn (without creating the
// window) and the window Form2 that plots the samples.
#include <cstddef>
#include <deque>
#include <QString>

#include "app/vform.h"

class Vantor;
class QChart;
class QChartView;
class QLineSeries;
class QValueAxis;

// One sample of the graph.
struct GraphPoint {
    double seconds;  // since the first sample
    double position; // 6064h
    double velocity; // 5215h in steps/s
    double encoder;  // 2212h (0 when not supported)
    double demand;   // 5216h
    double profileVelocity; // 606Ch
};

// The samples, shared by the sampler and the window. The buffer keeps the latest kCapacity
// points: sampling for hours keeps memory and redraw cost where a few minutes bring them.
struct GraphSamples {
    static constexpr std::size_t kCapacity = 1200; // two minutes at the 100 ms sampling period
    static constexpr int kRedrawEvery = 5;         // samples between redraws of the charts
    std::deque<GraphPoint> points;
    double firstMs = -1;
    long redraws = 0;
    void add(const GraphPoint& p)
    {
        points.push_back(p);
        while (points.size() > kCapacity) points.pop_front();
    }
};

// Window 2's turn: at most one sample every 100 ms.
void SampleGraphPoint(Vantor& app, GraphSamples& samples);
// The speed shown in the main window's Text2VelAct from a 5215h value.
QString VelocityText(double raw5215);

class Form2 : public VForm {
    Q_OBJECT
public:
    Form2(Vantor& app, GraphSamples& samples);
    // Plots the buffer's samples.
    void redraw();
    QLineSeries* positionSeries;
    QLineSeries* velocitySeries;
    const GraphSamples& samples() const { return samples_; }

protected:
    // The graph is shown and removed by the main window's graph button: closing the window
    // removes it as that button does, so the button's caption keeps telling whether it is shown.
    void closeEvent(QCloseEvent* e) override;

private:
    GraphSamples& samples_;
    QChartView* positionView_;
    QChartView* velocityView_;
};
