#pragma once
// The shared help window, reached through a hook: the message screen hands it a text and the
// window size (twips) that suits the text. Nothing is shown until the help window is connected.
#include <functional>
#include <QString>

class Vantor;

namespace helphook {

inline std::function<void(Vantor& app, const QString& text, int widthTwips, int heightTwips)> ShowHelpText;

inline void Show(Vantor& app, const QString& text, int w, int h)
{
    if (ShowHelpText) ShowHelpText(app, text, w, h);
}

} // namespace helphook
