/*
 * Samples position, velocity and related drive values at a limited rate and plots position and
 * velocity as two charts. SampleGraphPoint appends to the shared GraphSamples buffer and, when a
 * redraw is due and window 2 exists, calls Form2::redraw, which copies the buffer into the two
 * series and refits the axes. The caption of the main window's graph button is the switch: the
 * sampler and closeEvent both compare it with "Remove Graph", so changing that text breaks both.
 */
#include "windows/motion/graph.h"

#include <memory>
#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QLineSeries>
#include <QValueAxis>
#include <QVBoxLayout>

#include "app/form1.h"
#include "app/indexsupport.h"
#include "app/vantor.h"
#include "link/format.h"

namespace {
// The series has to be in the chart before createDefaultAxes, which builds the axes from the
// series present. Ownership passes along the chain: the chart takes the series and the view takes
// the chart.
QChartView* MakeChart(const QString& title, QLineSeries* series)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->legend()->hide();
    chart->addSeries(series);
    chart->createDefaultAxes();
    auto* view = new QChartView(chart);
    view->setMinimumSize(500, 220);
    return view;
}
// The x range comes from the first and last point, so the points must be in time order; y needs
// the full scan. An empty range is widened: a single point (0, 500) gives x 0 to 1 and y 499 to
// 501.
void FitAxes(QChart* chart, const QList<QPointF>& pts)
{
    if (pts.isEmpty()) return;
    double x0 = pts.front().x(), x1 = pts.back().x(), y0 = pts.front().y(), y1 = y0;
    for (const QPointF& p : pts) {
        y0 = std::min(y0, p.y());
        y1 = std::max(y1, p.y());
    }
    if (x1 <= x0) x1 = x0 + 1;
    if (y1 <= y0) { y0 -= 1; y1 += 1; }
    const auto h = chart->axes(Qt::Horizontal);
    const auto v = chart->axes(Qt::Vertical);
    if (!h.isEmpty()) h.front()->setRange(x0, x1);
    if (!v.isEmpty()) v.front()->setRange(y0, y1);
}
} // namespace

// A raw value of 1000 gives 596.046, shown as "596.0".
QString VelocityText(double raw5215) { return vb::Format(raw5215 / 1.6777216, QStringLiteral("0.0")); }

void SampleGraphPoint(Vantor& app, GraphSamples& samples)
{
    // No visibility test: samples when 100 ms have passed since the last sample.
    const double now = app.clock.MonotonicMs();
    if (now - app.st.GraphLastSampleMs < 100) return;
    // The time is set to now, not advanced by 100, so a late turn delays the next sample instead
    // of causing a burst to catch up.
    app.st.GraphLastSampleMs = now;
    // The charts are redrawn when the countdown runs out (the tick sets it to 0 on every pass).
    const bool redrawDue = --app.st.GraphRedrawCountdown <= 0;
    if (redrawDue) app.st.GraphRedrawCountdown = GraphSamples::kRedrawEvery;
    // The drive is read only while the graph is displayed (the main window's button offers to
    // remove it).
    Form1& f1 = app.form1();
    if (f1.Cmd1DisplayForm2->text() != QStringLiteral("Remove Graph")) return;

    Link& link = app.link;
    GraphPoint p{};
    p.position = link.SdoReadIndex(0x6064, 0, true);
    if (IsIndexSupported(app.st, 0x2212, 0)) p.encoder = link.SdoReadIndex(0x2212, 0, true);
    p.demand = link.SdoReadIndex(0x5216, 0, true);
    const double raw = link.SdoReadIndex(0x5215, 0, true);
    p.profileVelocity = link.SdoReadIndex(0x606C, 0, true);
    p.velocity = raw / 1.6777216;
    f1.Text2VelAct->setText(VelocityText(raw));

    // A negative firstMs means that no sample has been stored yet, so the first point lies at 0
    // seconds.
    if (samples.firstMs < 0) samples.firstMs = now;
    p.seconds = (now - samples.firstMs) / 1000.0;
    samples.add(p);
    if (redrawDue && app.forms.exists(2)) app.forms.as<Form2>(2).redraw();
}

Form2::Form2(Vantor& app, GraphSamples& samples)
    : VForm(app, 2, QStringLiteral("Position and Velocity Graph")), samples_(samples)
{
    auto* top = new QVBoxLayout(this);
    positionSeries = new QLineSeries;
    velocitySeries = new QLineSeries;
    positionView_ = MakeChart(QStringLiteral("Position (6064h)"), positionSeries);
    velocityView_ = MakeChart(QStringLiteral("Velocity (5215h, steps/s)"), velocitySeries);
    top->addWidget(positionView_);
    top->addWidget(velocityView_);
}

void Form2::closeEvent(QCloseEvent* e)
{
    // Ignoring the event stops Qt from closing the window itself; the branch below decides how it
    // disappears.
    e->ignore();
    Form1& f1 = app().form1();
    if (f1.Cmd1DisplayForm2->text() == QStringLiteral("Remove Graph")) f1.Cmd1DisplayForm2_Click();
    else hide();
}

void Form2::redraw()
{
    GraphSamples& samples = samples_;
    QList<QPointF> pos, vel;
    pos.reserve(static_cast<qsizetype>(samples.points.size()));
    vel.reserve(static_cast<qsizetype>(samples.points.size()));
    for (const GraphPoint& p : samples.points) {
        pos.append({p.seconds, p.position});
        vel.append({p.seconds, p.velocity});
    }
    positionSeries->replace(pos);
    velocitySeries->replace(vel);
    FitAxes(positionView_->chart(), pos);
    FitAxes(velocityView_->chart(), vel);
    ++samples.redraws;
}
