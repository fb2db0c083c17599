#include "features/auth/login_screen.h"

#include "core/async/tasks.h"
#include "core/auth/auth_service.h"
#include "features/auth/login_controller.h"
#include "features/auth/social_login_webview_screen.h"
#include "shared/widgets/progress_circle.h"
#include "shell/first_focus.h"
#include "shell/icons.h"
#include "shell/route.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw {
namespace {

QString providerObjectName(SocialProvider provider) {
  switch (provider) {
    case SocialProvider::google: return QStringLiteral("googleSignInButton");
    case SocialProvider::apple: return QStringLiteral("appleSignInButton");
    case SocialProvider::microsoft: return QStringLiteral("microsoftSignInButton");
    case SocialProvider::linkedin: return QStringLiteral("linkedInSignInButton");
  }
  return {};
}

// A "G" drawn in the label font: the provider's glyph without its logo.
QIcon letterIcon(QChar letter, const QColor& color) {
  QPixmap pixmap(48, 48);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QFont font = QApplication::font();
  font.setPixelSize(38);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(color);
  painter.drawText(pixmap.rect(), Qt::AlignCenter, QString(letter));
  return QIcon(pixmap);
}

QIcon providerIcon(SocialProvider provider) {
  const QColor color = colors().onSurface;
  switch (provider) {
    case SocialProvider::google: return letterIcon(QLatin1Char('G'), color);
    case SocialProvider::apple: return Icons::icon(QStringLiteral("apple"), color);
    case SocialProvider::microsoft: return Icons::icon(QStringLiteral("window"), color);
    case SocialProvider::linkedin: return Icons::icon(QStringLiteral("work"), color);
  }
  return {};
}

QLabel* fieldErrorLabel(const QString& objectName, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(objectName);
  setTextStyle(label, TextStyle::Small);
  setTextColor(label, colors().error);
  label->hide();
  return label;
}

void showFieldError(QLabel* label, const std::optional<QString>& message) {
  label->setText(message.value_or(QString()));
  label->setVisible(message.has_value());
}

}  // namespace

LoginScreen::LoginScreen(AuthService* auth, QWidget* parent)
    : QWidget(parent),
      auth_(auth ? *auth : AuthService::instance()),
      controller_(new LoginController(auth_, {}, this)) {
  setObjectName(QStringLiteral("loginScreen"));
  ScreenFrame* frame = ScreenFrame::fill(this);
  QVBoxLayout* layout = frame->setScrollingBody(QStringLiteral("login"), {24, 16, 24, 24}, 12);
  QWidget* column = layout->parentWidget();

  auto* title = new QLabel(QStringLiteral("Tidewick"), column);
  title->setObjectName(QStringLiteral("appTitleLabel"));
  title->setAlignment(Qt::AlignCenter);
  setTextStyle(title, TextStyle::Headline);
  QFont large = title->font();
  large.setPointSizeF(24);
  title->setFont(large);
  auto* subtitle = new QLabel(QStringLiteral("Sign in to continue"), column);
  subtitle->setObjectName(QStringLiteral("subtitleLabel"));
  subtitle->setAlignment(Qt::AlignCenter);
  setTextStyle(subtitle, TextStyle::Body);
  setTextColor(subtitle, colors().onSurfaceVariant);
  layout->addWidget(title);
  layout->addWidget(subtitle);
  layout->addSpacing(16);

  username_ = new QLineEdit(column);
  username_->setObjectName(QStringLiteral("usernameLineEdit"));
  username_->setPlaceholderText(QStringLiteral("Username or email"));
  username_->setAccessibleName(QStringLiteral("Username or email"));
  username_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
  username_->setMinimumHeight(40);
  usernameError_ = fieldErrorLabel(QStringLiteral("usernameErrorLabel"), column);
  layout->addWidget(username_);
  layout->addWidget(usernameError_);

  password_ = new QLineEdit(column);
  password_->setObjectName(QStringLiteral("passwordLineEdit"));
  password_->setPlaceholderText(QStringLiteral("Password"));
  password_->setAccessibleName(QStringLiteral("Password"));
  password_->setEchoMode(QLineEdit::Password);
  password_->setMinimumHeight(40);
  password_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoAutoUppercase |
                                 Qt::ImhNoPredictiveText);
  eye_ = password_->addAction(Icons::icon(QStringLiteral("visibility")), QLineEdit::TrailingPosition);
  eye_->setObjectName(QStringLiteral("passwordVisibilityAction"));
  eye_->setToolTip(QStringLiteral("Show password"));
  passwordError_ = fieldErrorLabel(QStringLiteral("passwordErrorLabel"), column);
  layout->addWidget(password_);
  layout->addWidget(passwordError_);

  errorBox_ = new QFrame(column);
  errorBox_->setObjectName(QStringLiteral("errorFrame"));
  errorBox_->setAttribute(Qt::WA_StyledBackground, true);
  errorBox_->setStyleSheet(
      QStringLiteral("#errorFrame { background: %1; border-radius: 8px; }").arg(colors().errorContainer.name()));
  auto* errorRow = new QHBoxLayout(errorBox_);
  errorRow->setContentsMargins(12, 10, 12, 10);
  auto* errorIcon = new QLabel(errorBox_);
  errorIcon->setObjectName(QStringLiteral("errorIconLabel"));
  errorIcon->setPixmap(Icons::pixmap(QStringLiteral("error_outline"), 20, colors().onErrorContainer));
  errorText_ = new QLabel(errorBox_);
  errorText_->setObjectName(QStringLiteral("errorMessageLabel"));
  errorText_->setWordWrap(true);
  setTextColor(errorText_, colors().onErrorContainer);
  errorRow->addWidget(errorIcon, 0, Qt::AlignTop);
  errorRow->addWidget(errorText_, 1);
  errorBox_->hide();
  layout->addWidget(errorBox_);

  signIn_ = new QPushButton(QStringLiteral("Sign in"), column);
  signIn_->setObjectName(QStringLiteral("signInButton"));
  setButtonStyle(signIn_, ButtonStyle::Filled);
  signInProgress_ = new ProgressCircle(20, signIn_);
  signInProgress_->setObjectName(QStringLiteral("signInProgressCircle"));
  signInProgress_->setColor(colors().onSurface);
  signInProgress_->hide();
  layout->addWidget(signIn_);

  auto* divider = new QHBoxLayout;
  auto line = [column]() {
    auto* l = new QFrame(column);
    l->setFrameShape(QFrame::HLine);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(colors().outlineVariant.name()));
    return l;
  };
  auto* orLabel = new QLabel(QStringLiteral("or"), column);
  orLabel->setObjectName(QStringLiteral("orLabel"));
  setTextColor(orLabel, colors().onSurfaceVariant);
  divider->addWidget(line(), 1);
  divider->addWidget(orLabel);
  divider->addWidget(line(), 1);
  layout->addSpacing(4);
  layout->addLayout(divider);
  layout->addSpacing(4);

  for (SocialProvider provider : kSocialProviders) {
    auto* button = new QPushButton(QStringLiteral("Continue with ") + socialProviderLabel(provider), column);
    button->setObjectName(providerObjectName(provider));
    setButtonStyle(button, ButtonStyle::Outlined);
    // 48 high with its 1 px outline; content at the left.
    button->setStyleSheet(
        QStringLiteral("QPushButton { text-align: left; padding: 0px 16px; min-height: 46px; max-height: 46px; }"));
    button->setIcon(providerIcon(provider));
    button->setIconSize(QSize(20, 20));
    connect(button, &QPushButton::clicked, this,
            [this, provider]() { runAndForget(controller_->signInSocial(provider)); });
    providers_.insert(int(provider), button);
    layout->addWidget(button);
  }

  auto* note = new QLabel(LoginController::registrationNote(), column);
  note->setObjectName(QStringLiteral("registrationNoteLabel"));
  note->setAlignment(Qt::AlignCenter);
  note->setWordWrap(true);
  setTextStyle(note, TextStyle::Small);
  setTextColor(note, colors().onSurfaceVariant);
  layout->addSpacing(8);
  layout->addWidget(note);
  layout->addStretch(1);

  controller_->setSocialDialogOpener(
      [this](SocialProvider provider) { return openSocialLoginDialog(this, provider, &auth_); });
  connect(controller_, &LoginController::changed, this, &LoginScreen::render);
  connect(controller_, &LoginController::signedIn, this, &LoginScreen::finishSignedIn);
  connect(username_, &QLineEdit::returnPressed, password_, qOverload<>(&QWidget::setFocus));
  connect(password_, &QLineEdit::returnPressed, this, &LoginScreen::submit);
  connect(signIn_, &QPushButton::clicked, this, &LoginScreen::submit);
  connect(eye_, &QAction::triggered, this, &LoginScreen::togglePasswordVisibility);
  connect(username_, &QLineEdit::textEdited, controller_, &LoginController::fieldEdited);
  connect(password_, &QLineEdit::textEdited, controller_, &LoginController::fieldEdited);
  focusWhenFirstShown(this, username_);
  render();
}

void LoginScreen::submit() {
  if (controller_->busy()) return;
  if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
  focusOnAnswer_ = true;
  runAndForget(controller_->submit(username_->text(), password_->text()));
}

void LoginScreen::togglePasswordVisibility() {
  hidePassword_ = !hidePassword_;
  password_->setEchoMode(hidePassword_ ? QLineEdit::Password : QLineEdit::Normal);
  eye_->setIcon(Icons::icon(hidePassword_ ? QStringLiteral("visibility") : QStringLiteral("visibility_off")));
  eye_->setToolTip(hidePassword_ ? QStringLiteral("Show password") : QStringLiteral("Hide password"));
}

void LoginScreen::render() {
  const bool busy = controller_->busy();
  username_->setReadOnly(busy);
  password_->setReadOnly(busy);
  eye_->setEnabled(!busy);
  showFieldError(usernameError_, controller_->usernameError());
  showFieldError(passwordError_, controller_->passwordError());
  const std::optional<QString>& error = controller_->errorMessage();
  errorText_->setText(error.value_or(QString()));
  errorBox_->setVisible(error.has_value());
  signIn_->setEnabled(!busy);
  signIn_->setText(busy ? QString() : QStringLiteral("Sign in"));
  signInProgress_->setVisible(busy);
  if (busy) {
    signInProgress_->move((signIn_->width() - signInProgress_->width()) / 2,
                          (signIn_->height() - signInProgress_->height()) / 2);
  }
  for (QPushButton* button : std::as_const(providers_)) button->setEnabled(!busy);
  if (!busy && focusOnAnswer_) {
    const bool refused = controller_->usernameError() || controller_->passwordError() || error.has_value();
    if (refused) {
      focusOnAnswer_ = false;
      QLineEdit* field = controller_->usernameError() ? username_ : password_;
      field->setFocus(Qt::OtherFocusReason);
    }
  }
}

void LoginScreen::finishSignedIn() {
  if (Route* route = Route::of(this)) route->close(QVariant(true));
}

}  // namespace tw
