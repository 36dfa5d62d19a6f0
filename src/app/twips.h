#pragma once
// Lengths in twips (1/1440 inch), as window sizes, positions and drawings are given, and the
// pixels of the screen (96 per inch: 15 twips each).
class QWidget;

constexpr int kTwipsPerPixel = 15;
inline int Twips(int pixels) { return pixels * kTwipsPerPixel; }
inline int Pixels(int twips) { return twips / kTwipsPerPixel; }

// A control's place and size in twips (its parent's coordinates).
int LeftTwips(const QWidget* w);
int TopTwips(const QWidget* w);
int WidthTwips(const QWidget* w);
int HeightTwips(const QWidget* w);
void SetLeftTwips(QWidget* w, int left);
void SetTopTwips(QWidget* w, int top);
void SetWidthTwips(QWidget* w, int width);
void SetHeightTwips(QWidget* w, int height);
void PlaceTwips(QWidget* w, int left, int top, int width, int height);
