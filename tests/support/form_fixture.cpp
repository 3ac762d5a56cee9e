/*
 * Builds the main window on the fixture's scripted services and shows it.
 */
#include "support/form_fixture.h"

#include <QCoreApplication>
#include <QDir>

FormFixture::FormFixture(LengthReader readLength)
    : form(std::make_unique<TFormMain>(Services{boxes, dialogs, audio, clock, std::move(readLength)})) {
    form->show();
}

FormFixture::~FormFixture() {
    // Destroyed first, so the events still queued run without the window but with the services
    // alive.
    form.reset();
    processEvents();
}

void FormFixture::processEvents() {
    QCoreApplication::processEvents();
}
