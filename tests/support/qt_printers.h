// How GoogleTest prints Qt values in failure messages ("780x551" rather than
// the bytes of a QSize).
#pragma once

#include <QRect>
#include <QSize>
#include <QString>

#include <ostream>

inline void PrintTo(const QSize& size, std::ostream* out) {
  *out << size.width() << 'x' << size.height();
}

inline void PrintTo(const QRect& rect, std::ostream* out) {
  *out << rect.width() << 'x' << rect.height() << '+' << rect.x() << '+' << rect.y();
}

inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}
