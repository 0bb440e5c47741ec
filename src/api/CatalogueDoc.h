#pragma once

#include <QList>
#include <QString>

#include "api/ControlBackend.h"

namespace orvex::api {

// The generated part of docs/api.md: one table row per parameter (name, kind, values, scope,
// modes) and one per operation, from the catalogue the panel serves.
QString CatalogueMarkdown(const QList<ParameterInfo>& catalogue);

// The document with its generated part (between the two marker lines) replaced; a document
// without the markers gets them, with the part, at its end.
QString WithGeneratedPart(const QString& document, const QString& generated);

extern const char kGeneratedBegin[];
extern const char kGeneratedEnd[];

}  // namespace orvex::api
