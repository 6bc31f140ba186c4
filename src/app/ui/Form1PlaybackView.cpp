/*
 * Adapts the playback code's PlaybackView to the main window: each call reads or writes one of
 * Form1's widgets (Text1, the Slider2 position slider, the Label5 text and the ListView1 strip),
 * while the position text and the list title also go to the file list window's labels.
 */
#include "app/ui/Form1PlaybackView.h"

#include "app/ui/Form1.h"
#include "folders/ui/Form2.h"

#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTreeWidget>

namespace kestrune {

QString Form1PlaybackView::text1() const { return form_.Text1->text(); }
void Form1PlaybackView::setText1(const QString &text) { form_.Text1->setText(text); }
int Form1PlaybackView::positionValue() const { return form_.Slider2->value(); }
int Form1PlaybackView::positionMaximum() const { return form_.Slider2->maximum(); }
void Form1PlaybackView::setPositionValue(int value) { form_.Slider2->setValue(value); }
void Form1PlaybackView::setPositionMaximum(int maximum) { form_.Slider2->setMaximum(maximum); }

void Form1PlaybackView::showPositionText(const QString &text)
{
    form_.Label5->setText(text);
    form_.form2()->Label2->setText(text);
}

void Form1PlaybackView::clearStrip() { form_.ListView1->clear(); }

void Form1PlaybackView::addStripRow(const QString &title)
{
    // QTreeWidgetItem text is never read as rich text.
    auto *row = new QTreeWidgetItem(form_.ListView1);
    row->setText(0, title);
}

// Columns arrive counted from 1 and only the first row is written: setStripCell(3, t) sets column
// 2 of row 0, and an empty strip changes nothing.
void Form1PlaybackView::setStripCell(int column, const QString &text)
{
    if (QTreeWidgetItem *row = form_.ListView1->topLevelItem(0))
        row->setText(column - 1, text);
}

void Form1PlaybackView::setListTitle(const QString &title) { form_.form2()->Label1->setText(title); }

} // namespace kestrune
