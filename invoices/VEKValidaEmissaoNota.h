#pragma once
// TValidaEmissaoNota: the checks that decide whether an invoice may be stored
// or issued, and the checks of an emitter's number stock and overdue
// transmissions that the main window turns into warnings. It holds no state:
// callers create one, call a check and drop it.
//
// The rule checks work on values (the invoice object's, or the window's
// fields) and need no database; the stock and transmission checks read the
// database through short statements on the main connection, write nothing,
// and let database errors reach the caller. Every comparison with today
// reads the program's clock (vek::agora / vek::hoje).
#include "core/Money.h"
#include <QDateTime>
#include <QList>
#include <QString>

class TdmPrincipal;
class TItensNota;
class TRemetDestinTransp;
namespace vek::dataset { class ConjuntoDados; }

class TValidaEmissaoNota {
public:
    // Values the checks compare with.
    static inline const QString kTangido = QStringLiteral("TANGIDO");           // driven animals: no vehicle
    static inline const QString kDeTerceiros = QStringLiteral("DE TERCEIROS"); // hired carrier
    static inline const QString kSim = QStringLiteral("SIM");
    static inline const QString kNao = QStringLiteral("NÃO");
    static inline const QString kServicoTransporte = QStringLiteral("PRESTAÇÃO DE SERVIÇO DE TRANSPORTE");
    static constexpr int kGrupoMudanca = 47;           // moving: same person, another address
    static constexpr int kGrupoServicoTransporte = 11; // transport service
    static inline const QString kUfInscricao = QStringLiteral("QK"); // state of the registration check

    // Null: the process's main data module (dmPrincipal()) at each use.
    explicit TValidaEmissaoNota(TdmPrincipal *dm = nullptr);

    // The first required field of the dataset's current record that is
    // missing goes to `campo` (empty when every one is filled, or with no
    // dataset), and its warning is shown:
    //   amounts and quantities (VLR_FRETE, VOL_NUMERO, VOL_PESO_BRT,
    //   VOL_PESO_LIQ, QUANTIDADE_ITEM, VLR_UNIT_ITEM, VOL_QUANT,
    //   VLR_RESSARCIMENTO) not greater than 0:
    //     "Campo ( <label> ) deverá ter valor MAIOR que 0 (ZERO)!"
    //   any other field null or blank:
    //     "CAMPO ( <label> ) de preenchimento OBRIGATÓRIO!"
    // NUMERO_NOTA, SERIE_NOTA and fields not marked required are skipped. An
    // error is logged and leaves the name found so far.
    void VerificaCamposObrigatorios(vek::dataset::ConjuntoDados *cds, QString &campo);

    // The emitter has a free number (status 1).
    bool ExisteSequenciaDisponivel(const QString &codEmitente);

    // A moving (product group 47) must be by one person between two
    // addresses: true when the names or the CPF/CNPJ differ, or when every
    // address part is the same (street type, street, number, complement types
    // and descriptions 1 to 6, neighbourhood, district, CEP, municipality
    // code, state). A missing party counts as an empty one.
    static bool MudancaInvalida(const TRemetDestinTransp *remetente, const TRemetDestinTransp *destinatario);

    // Plate and RENAVAM are both blank where a vehicle must be named: never
    // when the transport starts in the recipient's municipality or the
    // animals are driven ("TANGIDO"); for a hired carrier ("DE TERCEIROS")
    // only once it is hired (`jaContratado` "SIM"); otherwise always.
    static bool FaltaPlacaRenavam(const QString &tipoTransporte, const QString &jaContratado, const QString &placa,
                                  int codMunicipioInicio, int codMunicipioDestinatario, const QString &renavam);

    // A transport-service invoice ("PRESTAÇÃO DE SERVIÇO DE TRANSPORTE")
    // holds exactly one item, of group 11.
    static bool ServicoTransporteInvalido(const QString &naturezaOperacao, const QList<TItensNota> &itens);

    // Hired carrier registered in the home state (the state-registration
    // check accepts it for "QK") charging freight.
    static bool FreteIndevidoTransportadorInscrito(const QString &tipoTransporte, const QString &inscEstadual,
                                                   Money frete);
    // Hired carrier not registered in the home state without freight.
    static bool FreteAusenteTransportadorNaoInscrito(const QString &tipoTransporte, const QString &inscEstadual,
                                                     Money frete);

    // No sender/recipient (kind 1) or no carrier (kind 2) is registered. The
    // register is shared by every emitter, so the code is not used.
    bool FaltamPartesCadastradas(const QString &codEmitente);

    // Some batch that still has a free number is 70 % used: for each such
    // batch of the emitter, 0.7 x its numbers (any status) <= the emitter's
    // used numbers (status 2, counted over all its batches).
    bool LoteSetentaPorCento(const QString &codEmitente);
    // The free numbers (1) are at most 10 % of the emitter's numbers in
    // statuses 1, 2 and 5 (so also when it has none).
    bool VerificaSequenciaQuaseEsgotada(const QString &codEmitente);
    // The oldest invoice of the emitter waiting for transmission (issued or
    // cancelled, statuses 2 and 3) was issued more than 6 whole days ago.
    bool VerificaTransmissaoAtrasada(const QString &codEmitente);
    // The same invoice was issued more than 15 whole days ago.
    bool VerificaPendentesQuinzeDias(const QString &codEmitente);
    // The newest invoice row of the emitter with status 1 was issued more
    // than 90 whole days ago. No operation of the program writes status 1
    // into NOTA_FISCAL, so only rows from elsewhere can make this true.
    bool VerificaSemEmissaoNoventaDias(const QString &codEmitente);

    // Eleven digits whose last is the RENAVAM check digit (weights
    // 3298765432 over the first ten, sum x 10 mod 11, 10 counting as 0).
    // Anything else, a non-digit included, is invalid.
    static bool ValidaRenavam(const QString &renavam);

    // Whole days between two moments (the fraction dropped).
    static qint64 DiasEntre(const QDateTime &de, const QDateTime &ate);

private:
    TdmPrincipal &dm() const;
    // The issue date of the emitter's oldest invoice awaiting transmission
    // (statuses 2, 3); invalid when none.
    QDate emissaoPendenteMaisAntiga(const QString &codEmitente);
    qint64 contaNumeros(const QString &codEmitente, const QString &condicao);

    TdmPrincipal *m_dm;
};
