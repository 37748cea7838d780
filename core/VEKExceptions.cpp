/*
 * Holds the fixed message table of the validation failure and the code that builds one from it.
 * The constructor looks the code up once and keeps the text twice, as QString for windows and as
 * UTF-8 bytes for what(). Raisers usually build the origin first with MontaOrigem and pass it in;
 * TextoCompleto later joins origin and message with nothing between them.
 */
#include "core/VEKExceptions.h"

#include "platform/text/FormatoBr.h"

#include <array>

namespace {

// Code → message. Many texts belong to the issuing rules; they are kept here
// so that every window shows the same words. Texts are exact, including their
// spelling and the trailing blank of code 12.
struct MensagemCodigo {
    int codigo;
    // Points at a string literal, so the text lives as long as the program and ends in the zero
    // that fromUtf16 relies on to find its length.
    const char16_t *texto;
};

// Code 2 has no entry, hence 31 entries for codes 1 to 32. The size is written out, so adding a
// text means raising it too; a size left too high would pad the table with entries of code 0 and a
// null text.
constexpr std::array<MensagemCodigo, 31> kMensagens{{
    {1, u"Ocorreu uma operação ilegal! O aplicativo será FINALIZADO."},
    {3, u"Nota Fiscal Tessira para operaçâo INTERESTADUAL somente válida após transmissão do "
        u"arquivo à URX. Salve a nota e transmita o arquivo antes de imprimir a nota fiscal "
        u"tessira."},
    {4, u"Somente será possível emitir notas fiscais tessiras após transmissão do arquivo com as "
        u"notas fiscais JÁ EMITIDAS."},
    {5, u"Computador conectado à internet, deseja transmitir arquivos?"},
    {6, u"Nota fiscal de operação INTERESTADUAL, Favor acionar o comando \"SALVAR\", transmitir "
        u"arquivo e no menu \"EMISSÃO\" acionar o comando emitir VEK salva para emitir a mesma."},
    {7, u"Favor transmitir, arquivo já possui 70% da sequência numérica EMITIDA."},
    {8, u"Para operação igual à MUDANÇA o remetente e o destinário devem ser a MESMA PESSOA."},
    {9, u"ABA TRANSPORTE - Placa ou Renavam: OBRIGATÓRIO."},
    {10, u"O CPF/CNPJ do Transportador deverá ser, obrigatóriamente, IGUAL ao CPF/CNPJ do "
         u"Destinatário ou Remetente."},
    {11, u"ABA DADOS PRODUTOS/SERVIÇOS - Valor do Frete: OBRIGATÓRIO."},
    {12, u"O valor do frete deverá ser SEMPRE 0(ZERO) quando o transporte for de TERCEIROS e o "
         u"Transpostador for INSCRITO EM VELMORA. "},
    {13, u"Não é possível emitir uma VEK, pois, a base de dados sofreu alteração. Favor "
         u"transmitir seus dados."},
    {14, u"Não existe SEQUÊNCIA NUMÉRICA para este Emitente."},
    {15, u"Favor transmitir mesmo que não tenha emitido nenhuma nota."},
    {16, u"Erro ao alterar o campo de referência de STATUS da tabela de sequência numérica."},
    {17, u"Erro ao inserir dados na base."},
    {18, u"Para o grupo igual \"MUDANÇA\", o Remetente e o Destinatário DEVERÃO SER A MESMA "
         u"PESSOA e os ENDEREÇOS DIFERENTES."},
    {19, u"Produto / Serviço já existente na lista."},
    {20, u"TODOS OS CAMPOS são de preenchimento obrigatório."},
    {21, u"Não existe itens cadastrados para este grupo. Volte a opção de cadastro de produtos "
         u"para dar continuidade ao processo ou selecione um outro grupo."},
    {22, u"Hora inválida. Formato padrão para hora \"HH:MM\""},
    {23, u"Caso o campo \"TIPO\" na ABA TRANSPORTE for \"PRÓPRIO\" OU \"PRÓPRIO/OUTROS\", o "
         u"campo \"CPF/CNPJ\" do Transportador DEVE SER IGUAL ao campo \"CPF/CNPJ\" do "
         u"Destinatário ou Rementente."},
    {24, u"Não existem Remetentes/Destinatários OU Transportadores cadastrados para este "
         u"emitente. Favor realizar os cadastros antes de emitir uma nota fiscal."},
    {25, u"O campo informado possui caracteres DIFERENTES de NÚMEROS INTEIROS."},
    {26, u"CPF / CNPJ inválido."},
    {27, u"Tamanho limite do campo ultrapassado."},
    {28, u"Chave primária não informada."},
    {29, u"O campo informado possui caracteres DIFERENTES de NÚMEROS DECIMAIS."},
    {30, u"Não foi possível conectar ao banco de TESTE DE CONEXÃO."},
    {31, u"Tabela de parâmetros do sistema INVÁLIDA."},
    {32, u"CPF do responsável INVÁLIDO."},
}};

} // namespace

// Members are initialised in the order the class declares them, not the order written here.
// m_mensagemUtf8 is converted from m_mensagem and must stay declared after it. Keeping the bytes
// as a member is what lets what() return a pointer that stays valid while the exception lives.
EObjetoInvalido::EObjetoInvalido(int codigo, const QString &origem)
    : m_codigo(codigo)
    , m_mensagem(MensagemDoCodigo(codigo))
    , m_origem(origem)
    , m_mensagemUtf8(m_mensagem.toUtf8())
{
}

QString EObjetoInvalido::MensagemDoCodigo(int codigo)
{
    // A linear scan that takes the first match, so a repeated code would hide the later text.
    for (const MensagemCodigo &m : kMensagens)
        if (m.codigo == codigo)
            return QString::fromUtf16(m.texto);
    return {};
}

QString EObjetoInvalido::MontaOrigem(const QString &local, const QDateTime &quando)
{
    // The place must bring its own closing separator: for "X. -> " and code 26 the full text reads
    // as the moment, then " - X. -> CPF / CNPJ inválido."
    return vek::text::formataDataHora(quando) + QStringLiteral(" - ") + local;
}
