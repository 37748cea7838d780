#pragma once
// Inside the web-service libraries: one export call, its text conversions and
// where the library finds its settings.
#include <QString>
#include <functional>

namespace vek::soap { class FalhaSoap; }

namespace vek::wslibs {

// Runs the call and stores its answer (kWebOk) or its error message
// (kWebFalha) in *resultado as a malloc'ed UTF-8 text. Never throws.
int executa(char **resultado, const std::function<QString()> &chamada);

QString deUtf8(const char *texto); // null: empty
char *copiaTexto(const QString &texto);

// The text a SOAP fault of the department carries.
QString mensagemDe(const soap::FalhaSoap &falha);

// The folder whose VEKOFFLINE.ini holds the settings: VEKOFFLINE_HOME when
// set (as for the programs), else the folder of the library file.
QString pastaBiblioteca();

} // namespace vek::wslibs
