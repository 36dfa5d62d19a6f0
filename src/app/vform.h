#pragma once
// Base of every window: a QWidget with its window number. Windows are created hidden the first
// time the program refers to them (Forms::get).
#include <QVariant>
#include <QWidget>

class Vantor;

class VForm : public QWidget {
    Q_OBJECT
public:
    VForm(Vantor& app, int number, const QString& caption);
    int number() const { return number_; }
    Vantor& app() { return app_; }
    // The window's refresh routine when no richer one exists: nothing unless visible.
    virtual void refresh() {}

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    Vantor& app_;
    int number_;
};

// A control's Tag, kept as a property on the widget.
inline QString Tag(const QWidget* w) { return w->property("Tag").toString(); }
inline void SetTag(QWidget* w, const QString& t) { w->setProperty("Tag", t); }
