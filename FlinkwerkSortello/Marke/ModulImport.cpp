// Linked as an object file into every program that loads the "Sortello" QML module, so the
// static plugin's registration is never dropped by the linker.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(SortelloPlugin)
