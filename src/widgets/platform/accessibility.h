// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

class QString;
class QWidget;

/// Installs how assistive technology (a screen reader, through AT-SPI) meets the program's
/// windows and controls:
/// - a TForm as a window ("frame") with its controls in reading order (TForm::ReadingOrder);
/// - a TImage as a picture; a TLinkLabel as a link named by its accessible name (else its
///   caption), without its address, that can be pressed;
/// - a TPasswordEdit as a password field whose text is its mask, one bullet a character, in
///   every text event too: its length can be told, never a character of it;
/// - a widget whose dynamic property "accessibleNotification" is true as a notification of the
///   application, which a screen reader speaks by itself when it shows, without the window
///   around it (see AnnounceToScreenReader);
/// - a widget whose dynamic property "describes" names another widget (a QWidget*) as a line
///   that the other controls: a screen reader then reads it with that widget (as its
///   accessible description), not once more among the window's loose texts;
/// - a widget whose dynamic property "toldWhenActive" is true as one whose text changes are
///   told only while its window is active: a screen reader that presents the window when it
///   becomes active reads its text then, and not once more as a change made before;
/// - a list that gets the focus as its current item getting it within the list: a screen reader
///   says the item, with its place in the list.
void InstallAccessibility();

/// Tells assistive technology that what describes `control` has changed (a line that
/// "describes" it, or its accessible description), where it needs telling: a screen reader
/// that keeps what it read then reads it anew, and speaks it when `control` has its focus.
/// Whether it was told so: DescriptionChangesAreTold().
bool AccessibleDescriptionChanged(QWidget *control);

/// Whether the accessibility bridge tells a screen reader of a control's new description (Qt's
/// does from Qt 6.8 on); where it does not, a screen reader reads the description anew when
/// asked, and a change that must be heard at once is announced.
bool DescriptionChangesAreTold();

/// Says `text` to a screen reader at once and by itself: a notification of the application,
/// shown by a label of no size in `window` (made on first use), which nothing shows on the
/// screen. Said anew at each call, also for the same text.
void AnnounceToScreenReader(QWidget *window, const QString &text);
