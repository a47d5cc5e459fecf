#pragma once

#include "raster/document_pages.h"
#include "raster/page_receiver.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace tramidoc {

// Replaces `pages` with those `readInto` hands its receiver. Answers true when it gave at least
// one page; a reading that raises leaves no page and its reason goes to the notifier.
bool loadPages(TPaginasImagen& pages, const std::function<void(const PageReceiver&)>& readInto);

// Every image of a stored file, or of its bytes (`name` names them in messages), as they are:
// no import rules, no progress.
bool loadFromFile(TPaginasImagen& pages, const QString& file);
bool loadFromBytes(TPaginasImagen& pages, const QByteArray& data, const QString& name);

} // namespace tramidoc
