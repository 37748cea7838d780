#include "ArquivoZip.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <quazip/quazipnewinfo.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace vek::zip {

namespace {

QString temporarioDe(const QString &destino)
{
    return destino + QStringLiteral(".parcial");
}

} // namespace

void escreveArquivo(const QString &destino, const QStringList &arquivos, const OpcoesArquivo &opcoes,
                    const Progresso &progresso)
{
    qint64 total = 0, feitos = 0;
    for (const QString &arquivo : arquivos)
        total += std::max<qint64>(0, QFileInfo(arquivo).size());
    const QString temporario = temporarioDe(destino);
    QFile::remove(temporario);
    auto falha = [&](const QString &m) {
        QFile::remove(temporario);
        throw ErroZip(m);
    };
    {
        QuaZip zip(temporario);
        zip.setCommentCodec("ISO-8859-1");
        if (!zip.open(QuaZip::mdCreate))
            falha(QStringLiteral("não foi possível criar o arquivo %1 (erro %2)").arg(temporario).arg(zip.getZipError()));
        if (!opcoes.comentario.isEmpty())
            zip.setComment(opcoes.comentario);
        for (const QString &arquivo : arquivos) {
            QFile origem(arquivo);
            if (!origem.open(QIODevice::ReadOnly)) {
                zip.close();
                falha(QStringLiteral("não foi possível ler %1").arg(arquivo));
            }
            QuaZipNewInfo info(QFileInfo(arquivo).fileName(), arquivo);
            info.setFileNTFSTimes(arquivo);
            QuaZipFile saida(&zip);
            const char *senha = opcoes.senha.isEmpty() ? nullptr : opcoes.senha.constData();
            if (!saida.open(QIODevice::WriteOnly, info, senha, 0, Z_DEFLATED, opcoes.nivel)) {
                zip.close();
                falha(QStringLiteral("não foi possível gravar %1 no arquivo (erro %2)")
                          .arg(info.name)
                          .arg(saida.getZipError()));
            }
            while (!origem.atEnd()) {
                const QByteArray bloco = origem.read(1 << 16);
                if (bloco.isEmpty() && origem.error() != QFile::NoError)
                    break;
                if (saida.write(bloco) != bloco.size()) {
                    saida.close();
                    zip.close();
                    falha(QStringLiteral("falha ao gravar %1 no arquivo").arg(info.name));
                }
                feitos += bloco.size();
                if (progresso)
                    progresso(feitos, total);
            }
            saida.close();
            if (saida.getZipError() != UNZ_OK || origem.error() != QFile::NoError) {
                zip.close();
                falha(QStringLiteral("falha ao gravar %1 no arquivo").arg(info.name));
            }
        }
        zip.close();
        if (zip.getZipError() != 0)
            falha(QStringLiteral("falha ao fechar o arquivo %1 (erro %2)").arg(temporario).arg(zip.getZipError()));
    }
    QFile::remove(destino);
    if (!QFile::rename(temporario, destino))
        falha(QStringLiteral("não foi possível renomear %1 para %2").arg(temporario, destino));
}

Extracao extraiConhecidas(const QString &arquivo, const QByteArray &senha, const QStringList &nomes,
                          const QString &pasta, const Progresso &progresso)
{
    // Progress in bytes of the archive: the compressed share of what is out.
    const qint64 tamanhoArquivo = QFileInfo(arquivo).size();
    qint64 anteriores = 0;
    Extracao r;
    QuaZip zip(arquivo);
    if (!zip.open(QuaZip::mdUnzip))
        throw ErroZip(QStringLiteral("%1 não é um arquivo zip legível").arg(arquivo));
    auto desfaz = [&](const QString &m) {
        for (const QString &nome : std::as_const(r.extraidas))
            QFile::remove(QDir(pasta).filePath(nome));
        zip.close();
        throw ErroZip(m);
    };
    for (bool mais = zip.goToFirstFile(); mais; mais = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            desfaz(QStringLiteral("entrada ilegível em %1").arg(arquivo));
        // Exact known names only: "../x", "/x" and "a/x" are never known.
        if (!nomes.contains(info.name) || r.extraidas.contains(info.name)) {
            r.ignoradas << info.name;
            continue;
        }
        QuaZipFile entrada(&zip);
        const char *s = senha.isEmpty() ? nullptr : senha.constData();
        if (!entrada.open(QIODevice::ReadOnly, s))
            desfaz(QStringLiteral("não foi possível abrir %1 (erro %2)").arg(info.name).arg(entrada.getZipError()));
        // Beside its name until whole, then renamed; not forced to the disk:
        // the caller reads it at once from a private folder.
        const QString final = QDir(pasta).filePath(info.name);
        QFile destino(final + QStringLiteral(".parcial"));
        if (!destino.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            entrada.close();
            desfaz(QStringLiteral("não foi possível gravar %1").arg(destino.fileName()));
        }
        quint64 total = 0;
        bool erro = false;
        for (;;) {
            const QByteArray bloco = entrada.read(1 << 16);
            // A wrong password "opens" and then fails here: the error must be
            // read before close() resets it.
            if (entrada.getZipError() != UNZ_OK) {
                erro = true;
                break;
            }
            if (bloco.isEmpty())
                break;
            total += quint64(bloco.size());
            if (total > info.uncompressedSize || destino.write(bloco) != bloco.size()) {
                erro = true;
                break;
            }
            if (progresso)
                progresso(anteriores + qint64(double(total) * double(info.compressedSize) /
                                              double(std::max<quint64>(1, info.uncompressedSize))),
                          tamanhoArquivo);
        }
        entrada.close();
        if (erro || entrada.getZipError() != UNZ_OK || total != info.uncompressedSize) {
            destino.close();
            destino.remove();
            desfaz(QStringLiteral("a entrada %1 está danificada ou a senha não confere").arg(info.name));
        }
        const bool gravado = destino.flush() && destino.error() == QFile::NoError;
        destino.close();
        QFile::remove(final);
        if (!gravado || !QFile::rename(destino.fileName(), final)) {
            destino.remove();
            desfaz(QStringLiteral("não foi possível gravar %1").arg(final));
        }
        r.extraidas << info.name;
        anteriores += qint64(info.compressedSize);
    }
    if (zip.getZipError() != UNZ_OK)
        desfaz(QStringLiteral("%1 está danificado").arg(arquivo));
    zip.close();
    return r;
}

QString comentario(const QString &arquivo)
{
    QuaZip zip(arquivo);
    zip.setCommentCodec("ISO-8859-1");
    if (!zip.open(QuaZip::mdUnzip))
        return {};
    const QString c = zip.getComment();
    zip.close();
    return c;
}

} // namespace vek::zip
