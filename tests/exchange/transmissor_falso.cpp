// A stand-in for the department's transmitter, for the tests: started with
// the exchange files as its arguments, it reads each file as the real one
// does (the integrity value must hold), then writes a protocol into its
// header (cabecalho/protocolo: data, hora, numero) and saves the file.
//
// VEK_TRANSMISSOR_FALSO holds directives separated by ';':
//   pula=N           leave the N-th file (1-based) without a protocol
//   protocolo=TEXTO  the protocol number of every file (default: "9" + the
//                    invoice number, written as 9.NNNNNNNN-N)
//   argumentos=ARQ   write the program path and each argument, one per line
//   troca=N          write into the N-th file the number of the (N+1)-th
//   estraga=N        replace the N-th file by text that is not XML
//   incha=N          write the N-th file (with its protocol) one byte beyond
//                    the size limit of outside XML, with blanks after the root
//   aprofunda=N      write into the N-th file (with its protocol) elements
//                    nested 200,000 levels deep
//   saida=CODIGO     the exit code
//   espera=ARQ       once every file is written, create ARQ.rodando and wait
//                    (at most a minute) until ARQ exists: the test acts at
//                    another terminal while the transmitter is still running
#include "platform/xmlfile/DocumentoXml.h"
#include "platform/xmlfile/LimitesXml.h"
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QHash>
#include <QStringList>
#include <QThread>
#include <cstdio>

using namespace vek;

namespace {

bool integro(xml::Elemento raiz)
{
    xml::Elemento *cab = raiz.filho(QStringLiteral("cabecalho"));
    if (!cab || !cab->filho(QStringLiteral("verificador_integridade")))
        return false;
    const QString valor = cab->filho(QStringLiteral("verificador_integridade"))->texto();
    cab->removeElementos(QStringLiteral("verificador_integridade"));
    return QString::fromLatin1(QCryptographicHash::hash(xml::serializa(raiz), QCryptographicHash::Sha1).toHex()).toUpper()
        == valor;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QHash<QString, QString> opcoes;
    for (const QString &d : qEnvironmentVariable("VEK_TRANSMISSOR_FALSO").split(u';', Qt::SkipEmptyParts)) {
        const qsizetype p = d.indexOf(u'=');
        opcoes.insert(d.left(p), p < 0 ? QString() : d.mid(p + 1));
    }
    const QStringList arquivos = app.arguments().mid(1);
    if (opcoes.contains(QStringLiteral("argumentos"))) {
        QFile f(opcoes.value(QStringLiteral("argumentos")));
        if (f.open(QIODevice::WriteOnly))
            f.write((QStringList{app.applicationFilePath()} + arquivos).join(u'\n').toUtf8());
    }
    const int pula = opcoes.value(QStringLiteral("pula")).toInt();
    const int troca = opcoes.value(QStringLiteral("troca")).toInt();
    const int estraga = opcoes.value(QStringLiteral("estraga")).toInt();
    const int incha = opcoes.value(QStringLiteral("incha")).toInt();
    const int aprofunda = opcoes.value(QStringLiteral("aprofunda")).toInt();
    for (int i = 0; i < arquivos.size(); ++i) {
        const int n = i + 1;
        try {
            if (n == estraga) {
                xml::gravaArquivo(arquivos.at(i), "isto não é XML");
                continue;
            }
            xml::Elemento raiz = xml::leArquivo(arquivos.at(i));
            if (!integro(raiz)) {
                std::fprintf(stderr, "integridade violada: %s\n", qPrintable(arquivos.at(i)));
                continue;
            }
            if (n == pula)
                continue;
            const QString numero = raiz.textoEm(QStringLiteral("dados/vek/vekOrigem"));
            QString protocolo = opcoes.value(QStringLiteral("protocolo"));
            if (protocolo.isEmpty()) {
                const QString p = QStringLiteral("9") + numero;
                protocolo = p.left(1) + u'.' + p.mid(1, p.size() - 2) + u'-' + p.right(1);
            }
            xml::Elemento *prot = raiz.filho(QStringLiteral("cabecalho"))->filho(QStringLiteral("protocolo"));
            prot->filho(QStringLiteral("data"))->defineTexto(QStringLiteral("04/09/2023"));
            prot->filho(QStringLiteral("hora"))->defineTexto(QStringLiteral("10:31:%1").arg(n % 60, 2, 10, QLatin1Char('0')));
            prot->filho(QStringLiteral("numero"))->defineTexto(protocolo);
            if (n == troca && i + 1 < arquivos.size()) {
                const xml::Elemento outra = xml::leArquivo(arquivos.at(i + 1));
                raiz.filho(QStringLiteral("dados"))->filho(QStringLiteral("vek"))->filho(QStringLiteral("vekOrigem"))
                    ->defineTexto(outra.textoEm(QStringLiteral("dados/vek/vekOrigem")));
            }
            QByteArray bytes = xml::serializa(raiz);
            if (n == incha)
                bytes += QByteArray(xml::kMaximoBytes + 1 - bytes.size(), ' ');
            if (n == aprofunda)
                bytes.replace("<complemento></complemento>",
                              "<complemento>" + QByteArray("<x>").repeated(200000) + QByteArray("</x>").repeated(200000)
                                  + "</complemento>");
            xml::gravaArquivo(arquivos.at(i), bytes);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
    }
    if (opcoes.contains(QStringLiteral("espera"))) {
        const QString sinal = opcoes.value(QStringLiteral("espera"));
        QFile rodando(sinal + QStringLiteral(".rodando"));
        if (rodando.open(QIODevice::WriteOnly))
            rodando.close();
        QDeadlineTimer prazo(60000);
        while (!QFile::exists(sinal) && !prazo.hasExpired())
            QThread::msleep(20);
    }
    return opcoes.value(QStringLiteral("saida")).toInt();
}
