/*
 * Carries an export's outcome across the C boundary. executa runs the given call, turns its text
 * or its exception into a code and a malloc'ed copy, and LiberaTexto later frees that copy, so the
 * allocation in copiaTexto and the free must stay a pair.
 */
#include "ExportacaoWeb.h"
#include "ExecucaoWeb.h"
#include "platform/soap/Soap.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <memory>

namespace vek::wslibs {

char *copiaTexto(const QString &texto)
{
    const QByteArray utf8 = texto.toUtf8();
    // One byte more for the terminator: "é" takes 2 bytes in UTF-8, so 3 are allocated, and an
    // empty text still gets a block of 1.
    char *p = static_cast<char *>(std::malloc(size_t(utf8.size()) + 1));
    if (!p)
        return nullptr;
    std::memcpy(p, utf8.constData(), size_t(utf8.size()));
    p[utf8.size()] = '\0';
    return p;
}

QString deUtf8(const char *texto)
{
    return texto ? QString::fromUtf8(texto) : QString();
}

QString pastaBiblioteca()
{
    const QByteArray casa = qgetenv("VEKOFFLINE_HOME");
    if (!casa.isEmpty())
        return QDir::cleanPath(QFile::decodeName(casa));
    Dl_info info{};
    // dladdr maps this function's own address to the file holding it, which gives the library's
    // folder even when the calling program lives elsewhere.
    if (dladdr(reinterpret_cast<void *>(&pastaBiblioteca), &info) && info.dli_fname)
        return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
    return QDir::currentPath();
}

QString mensagemDe(const soap::FalhaSoap &f)
{
    // The department's fault classes carry their text in "message"; the
    // intranet's carries "origem".
    const auto filhos = f.detalheFilhos();
    for (const char *nome : {"message", "origem"}) {
        const QString v = filhos.value(QString::fromLatin1(nome));
        if (!v.trimmed().isEmpty())
            return v;
    }
    // Reached when both details are absent or blank.
    return f.texto().isEmpty() ? f.mensagem() : f.texto();
}

int executa(char **resultado, const std::function<QString()> &chamada)
{
    if (!resultado)
        return kWebSemSlot;
    *resultado = nullptr;
    // Becomes kWebOk only once the call has returned, so each handler needs to set just the text.
    int codigo = kWebFalha;
    QString texto;
    try {
        // The network layer needs an application object for its event
        // loop; a caller without Qt gets one for this call only.
        std::unique_ptr<QCoreApplication> app;
        // QCoreApplication keeps using argc and argv after construction, so they are static and
        // outlive it.
        static int argc = 1;
        static char nome[] = "wslib";
        static char *argv[] = {nome, nullptr};
        if (!QCoreApplication::instance())
            app = std::make_unique<QCoreApplication>(argc, argv);
        texto = chamada();
        codigo = kWebOk;
    } catch (const soap::FalhaSoap &f) {
        texto = mensagemDe(f);
    } catch (const std::exception &e) {
        texto = QString::fromUtf8(e.what());
    } catch (...) {
        texto = QStringLiteral("Erro desconhecido na chamada do serviço.");
    }
    // The conversion can itself run out of memory; the slot is then null and the code kWebFalha,
    // even after a successful call.
    try {
        *resultado = copiaTexto(texto);
    } catch (...) {
        *resultado = nullptr;
    }
    if (!*resultado)
        return kWebFalha;
    return codigo;
}

} // namespace vek::wslibs

VEK_EXPORTA void LiberaTexto(char *texto)
{
    std::free(texto);
}
