#pragma once
#include "ui/BrowseExport.h"
#include "ui/BrowseSearch.h"

namespace talomir {

// What a procedure's list offers besides its columns, registered beside the
// procedure itself:
//   static const BrowseFeatures features(QStringLiteral("ExaminarMarcas"), BrowseSearchEntry{},
//                                        BrowseExportSite{.instance = 7, .preset = "1,2,"});
// The search offers and the export writes the list's own columns.
struct BrowseFeatures {
  BrowseFeatures(const QString& procedure, BrowseSearchEntry search) {
    registerBrowseSearch(procedure, std::move(search));
  }
  BrowseFeatures(const QString& procedure, BrowseExportSite site) { registerBrowseExport(procedure, std::move(site)); }
  BrowseFeatures(const QString& procedure, BrowseSearchEntry search, BrowseExportSite site) {
    registerBrowseSearch(procedure, std::move(search));
    registerBrowseExport(procedure, std::move(site));
  }
};

}  // namespace talomir
