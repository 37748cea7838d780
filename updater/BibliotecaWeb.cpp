/*
 * Makes one call into a web-service library and ends in either a returned text or an exception.
 * caminhoBiblioteca builds the absolute path that chamaBiblioteca insists on. chamaBiblioteca then
 * loads the library, resolves both functions, converts the arguments to UTF-8, calls, copies the
 * answer, has it freed and unloads. That order matters, because the answer belongs to the library
 * and must be freed by it while it is still loaded.
 */
#include "BibliotecaWeb.h"
#include "wslibs/comum/ExportacaoWeb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace vek::quorvel {

QString caminhoBiblioteca(const QString &pasta, const QString &nome)
{
    const QString arquivo = nome + QStringLiteral(".so");
    QStringList pastas{pasta};
    // applicationDirPath needs a QCoreApplication, so without one only pasta is searched.
    if (QCoreApplication::instance())
        pastas << QCoreApplication::applicationDirPath();
    for (const QString &p : std::as_const(pastas)) {
        const QString caminho = QDir(p).absoluteFilePath(arquivo);
        if (QFileInfo(caminho).isFile())
            return caminho;
    }
    return QDir(pasta).absoluteFilePath(arquivo);
}

QString chamaBiblioteca(const QString &caminho, const char *exportacao, const QStringList &argumentos)
{
    // A full path only: a bare name would let the system's search pick some
    // other library of that name.
    if (QDir::isRelativePath(caminho))
        throw ErroCarregaBiblioteca(QStringLiteral("Caminho relativo: %1").arg(caminho).toStdString());
    QLibrary biblioteca(caminho);
    if (!biblioteca.load())
        throw ErroCarregaBiblioteca(biblioteca.errorString().toStdString());
    // Unloads on each way out, the exceptions below included. It is declared after biblioteca, so
    // it is destroyed first and its reference stays valid.
    struct Descarrega {
        QLibrary &b;
        ~Descarrega() { b.unload(); }
    } descarrega{biblioteca};

    // Resolved before the call, so that no answer is requested that could not be freed.
    const auto libera = reinterpret_cast<LiberaTextoFn>(biblioteca.resolve("LiberaTexto"));
    if (!libera)
        throw ErroChamadaBiblioteca(
            QStringLiteral("A biblioteca %1 não exporta LiberaTexto.").arg(caminho).toStdString());
    const QFunctionPointer funcao = biblioteca.resolve(exportacao);
    if (!funcao)
        throw ErroChamadaBiblioteca(QStringLiteral("A biblioteca %1 não exporta %2.")
                                        .arg(caminho, QString::fromLatin1(exportacao))
                                        .toStdString());
    // args owns the UTF-8 bytes, so the pointers from constData stay valid during the call.
    QList<QByteArray> args;
    for (const QString &a : argumentos)
        args.append(a.toUtf8());
    char *resultado = nullptr;
    int codigo = kWebFalha;
    if (args.size() == 1)
        codigo = reinterpret_cast<ExportTexto1Fn>(funcao)(&resultado, args[0].constData());
    else if (args.size() == 2)
        codigo = reinterpret_cast<ExportTexto2Fn>(funcao)(&resultado, args[0].constData(), args[1].constData());
    else
        throw ErroChamadaBiblioteca("número de argumentos não suportado");
    // On failure the text is the error message, so it is copied for either result before the
    // library frees its buffer.
    const QString texto = resultado ? QString::fromUtf8(resultado) : QString();
    libera(resultado);
    if (codigo != kWebOk)
        throw ErroChamadaBiblioteca(texto.isEmpty() ? QStringLiteral("A chamada de %1 falhou (código %2).")
                                                          .arg(QString::fromLatin1(exportacao))
                                                          .arg(codigo)
                                                          .toStdString()
                                                    : texto.toStdString());
    return texto;
}

} // namespace vek::quorvel
