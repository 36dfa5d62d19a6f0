#pragma once
// The PDO window: the communication and mapping parameters of one receive and one transmit PDO,
// an RxPDO frame built from the mapping and typed values, and a remote request for the TxPDO.
// Handlers only change texts, captions and tags; the refresh routine does the bus traffic.
#include <array>
#include <optional>
#include <vector>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTextEdit>

#include "app/vform.h"

class Form8 : public VForm {
    Q_OBJECT
public:
    explicit Form8(Vantor& app);

    QSlider* SliderPdoNum;
    QLabel* Label13;
    QLabel* Label14;
    std::array<QLabel*, 6> LabelRxPdoComm{};
    std::array<QLineEdit*, 6> Text1400h_PdoConsumComm{};
    std::array<QLabel*, 9> LabelRxPdoMap{};
    std::array<QLineEdit*, 9> Text1600h_PdoConsumMap{};
    std::array<QLabel*, 6> LabelTxPdoComm{};
    std::array<QLineEdit*, 6> Text1800h_PdoProduceComm{};
    std::array<QLabel*, 9> LabelTxPdoMap{};
    std::array<QLineEdit*, 9> Text1A00h_PdoProduceMap{};
    std::array<QLineEdit*, 9> TextRxPdoToUnit{};  // 1..8
    std::array<QLabel*, 9> LabelRxPdoScale{};     // 1..8
    std::array<QLineEdit*, 9> TextTxPdoFromUnit{}; // 1..8
    std::array<QLineEdit*, 10> TextPdoRx{};        // data 0..7, identifier 8, length 9
    std::array<QLineEdit*, 2> TextPdo1TxAutoRtr{}; // identifier, length
    QPushButton* CmdSendPdo1;
    QPushButton* CmdSendPdo1AutoRtr;
    QPushButton* CmdPdoMonitorOnOff;
    QPushButton* CmdClearScreen8MsgBd;
    QPushButton* Cmd500xh0Read;
    QTextEdit* RichTextBox8_MsgBd;
    std::array<QPushButton*, 6> helpButtons{}; // Cmd1Help1..4, CmdHelp5_RxPdo, CmdHelp5_TxPdo

    void refresh() override { RefreshPdoWindow(); }
    void RefreshPdoWindow();
    void PdoShowIndexLabels();
    void PdoLockFields();

    void SliderPdoNum_Change();
    void Form_Activate();
    void CmdSendPdo1_Click();
    void CmdSendPdo1AutoRtr_Click();
    void CmdPdoMonitorOnOff_Click();
    void LabelRxPdoScale_Click(int index);

    // A frame box's number as sent: decimal, or hexadecimal after "&H"; nothing when the text is
    // no whole number of the signed 32-bit range.
    static std::optional<int64_t> FrameNumber(const QString& text);

protected:
    void showEvent(QShowEvent* e) override;
    // Every activation runs the activation handler.
    void activated(bool) override { Form_Activate(); }

private:
    void serveGrid(QLabel* const* labels, QLineEdit* const* cells, int rows, bool mapping);
    void sendPdo();
    void sendRemoteRequest();
    // The message box of a frame refused before anything was sent.
    void refuseFrame(const QString& what, const QString& why);
    // The frame's fields checked before anything is sent: false (and a message) when one does not fit.
    // The bytes each entry of a mapping (its count in map[0], entries in map[1..]) takes in the
    // frame, 0 for a cell that holds no entry; nothing, after a message box that says why, when
    // the mapping makes no frame as it stands: a count above 8, more than 8 bytes, or (maxEntryBytes
    // 4, values from 32-bit boxes) an object longer than 32 bits.
    std::optional<std::vector<int>> mappedBytes(const QString& what, const std::array<QLineEdit*, 9>& map,
                                                int maxEntryBytes);
    bool checkFrame(const QString& what, const QString& idText, const QString& lenText, const QString* data, int nData,
                    int64_t& id, int64_t& len, std::array<int64_t, 8>& bytes);
};
