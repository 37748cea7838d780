/*
 * Turns an exception into text for the user by its dynamic type. Database errors are matched by
 * engine code, with file and host names taken out of the engine's own message; date errors already
 * carry their final text. An empty string means "no translation" throughout, and mensagemUsuario()
 * relies on it to fall back to the error's own text.
 */
#include "MensagensErro.h"
#include "platform/db/Erro.h"
#include <QRegularExpression>

namespace vek {

namespace {

const QString kQuebra = QStringLiteral("\n\r");

// Engine codes that only this translation needs.
constexpr long kConexaoRecusada = 335544421; // "connection rejected by remote interface"
constexpr long kRedeInacessivel = 335544721; // "Unable to complete network request to host"

// The engine names the file or host between double quotes.
QString entreAspas(const QString &texto, const QString &antes)
{
    // The words before the quotes are escaped so they match literally. With "for file", the text
    // for file "/dados/a.fdb" gives /dados/a.fdb; without a match the result is empty and callers
    // leave the name out of the sentence.
    const QRegularExpression re(QRegularExpression::escape(antes) + QStringLiteral("\\s*\"([^\"]*)\""));
    const QRegularExpressionMatch m = re.match(texto);
    return m.hasMatch() ? m.captured(1) : QString();
}

// The first matching test wins, so the order matters for an error that carries several codes. The
// doubled kQuebra separates what happened from what to do.
QString mensagemBanco(const db::Erro &e)
{
    const QString texto = e.mensagem();
    // The I/O code alone does not tell which operation failed, so the quoted word "open" is
    // required too. An I/O error on another operation goes on to the tests below.
    if (e.contem(db::gds::io_error) && texto.contains(QLatin1String("\"open\""))) {
        const QString arquivo = entreAspas(texto, QStringLiteral("for file"));
        return QStringLiteral("Não foi possível abrir a base de dados%1: o arquivo não existe nesse lugar ou não "
                              "pode ser lido.")
                   .arg(arquivo.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(arquivo))
               + kQuebra + kQuebra
               + QStringLiteral("Verifique o caminho do arquivo na chave Database da seção [Caminho Banco] do "
                                "arquivo VEKOFFLINE.ini. Se esta é a primeira utilização, crie a base de dados "
                                "(vekdbcreate --if-missing <arquivo>) ou restaure uma cópia de segurança.");
    }
    if (e.contem(kConexaoRecusada))
        return QStringLiteral("O servidor da base de dados recusou a conexão.") + kQuebra + kQuebra
               + QStringLiteral("Verifique se o endereço e a porta do servidor no arquivo VEKOFFLINE.ini são os da "
                                "máquina servidora do VEKOFFLINE e se nela está instalado o mesmo servidor de banco "
                                "de dados (Firebird 3). Caso o erro persista, solicite suporte à TI da sua empresa.");
    if (e.contem(kRedeInacessivel)) {
        const QString host = entreAspas(texto, QStringLiteral("to host"));
        return QStringLiteral("Não foi possível falar com o servidor da base de dados%1.")
                   .arg(host.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(host))
               + kQuebra + kQuebra
               + QStringLiteral("Verifique se a máquina servidora está ligada e na rede, se o servidor de banco de "
                                "dados está em execução nela, se o endereço e a porta no arquivo VEKOFFLINE.ini "
                                "estão corretos e se nenhum firewall bloqueia a porta.");
    }
    // Either code means a repeated row: one is reported for a key constraint, the other for a
    // unique index.
    if (e.contem(db::gds::unique_key_violation) || e.contem(db::gds::no_dup))
        return QStringLiteral("Estes dados já estão gravados na base de dados (registro repetido); nada foi "
                              "gravado de novo.")
               + kQuebra + kQuebra
               + QStringLiteral("Confira se a operação já foi feita antes; não é preciso repeti-la.");
    if (e.contem(db::gds::string_truncation))
        return QStringLiteral("Um dos valores é mais longo do que o campo que o guarda na base de dados; nada foi "
                              "gravado.")
               + kQuebra + kQuebra
               + QStringLiteral("Confira os dados informados. Se vieram do serviço da URX/QK, entre em contato com "
                                "a Central.");
    return QString();
}

} // namespace

// The text is stored as UTF-8 because what() holds bytes; mensagemConhecida() decodes it the same
// way, so the accents survive.
EDataInvalida::EDataInvalida(const QString &texto, bool comHora)
    : std::invalid_argument(
          (comHora ? QStringLiteral("\"%1\" não é uma data e hora válida (esperado dia/mês/ano e hora, por exemplo "
                                    "01/09/2023 08:15).")
                   : QStringLiteral("\"%1\" não é uma data válida (esperado dia/mês/ano, por exemplo 01/09/2023)."))
              .arg(texto)
              .toStdString())
{
}

QString mensagemConhecida(const std::exception &erro)
{
    // The pointer form of dynamic_cast gives null on another type instead of throwing, so
    // unrelated exceptions reach the empty return.
    if (const auto *e = dynamic_cast<const db::Erro *>(&erro))
        return mensagemBanco(*e);
    if (dynamic_cast<const EDataInvalida *>(&erro))
        return QString::fromStdString(erro.what());
    return QString();
}

QString mensagemUsuario(const std::exception &erro)
{
    const QString conhecida = mensagemConhecida(erro);
    if (!conhecida.isEmpty())
        return conhecida;
    // Reached only for engine codes without a translation.
    if (const auto *e = dynamic_cast<const db::Erro *>(&erro))
        return e->mensagem();
    return QString::fromStdString(erro.what());
}

} // namespace vek
