// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include "TForm.h"

class TLabel;
class TMemo;
class TPaintBox;
class TPanel;
class TRadioGroup;
class TSpinEdit;
class TStaticText;

// The main window: an explanatory text on the left, the compass on the
// right with the heading field and the compass type above it, and a footer
// link to the home page. Its layout and the bindings of events to handlers
// are stored in U_Compass.ui.
class TForm1 : public TForm {
    Q_OBJECT

public:
    // Builds the window from its layout, fitted to a screen of
    // `pixelsPerInch`. No handler runs while the layout loads.
    explicit TForm1(int pixelsPerInch = TForm::ScreenPixelsPerInch(), QWidget *parent = nullptr);
    ~TForm1() override;

    // The controls, each taken from the layout by its name.
    TStaticText *StaticText1 = nullptr;
    TPanel *Panel1 = nullptr;
    TMemo *Memo1 = nullptr;
    TPaintBox *Compass = nullptr;
    TSpinEdit *Heading = nullptr;
    TRadioGroup *TypeGrp = nullptr;
    TLabel *Label1 = nullptr;

public slots:
    void StaticText1Click(QObject *Sender);
    void CompassPaint(QObject *Sender);
    void ForceRepaint(QObject *Sender);
    void FormActivate(QObject *Sender);

private:
    // Tells assistive technology what the compass shows, as the heading
    // field and the compass type now stand.
    void DescribeCompass();
};

// The program's one window.
extern TForm1 *Form1;
