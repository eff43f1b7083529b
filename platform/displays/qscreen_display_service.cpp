/*
 * Builds the controller's displays from Qt's current screens and reports when the screen set
 * changes. `screens` gathers a description of each QScreen and hands them to
 * `mapScreensToDisplays`, together with the notch heights and the named panel. Both are read anew
 * from the environment and from sysfs/procfs on every call.
 */
#include "platform/displays/qscreen_display_service.h"

#include <QGuiApplication>
#include <QScreen>


namespace quillhaven {

QScreenDisplayService::QScreenDisplayService(NotchSources sources) : sources_(std::move(sources)) {}

std::vector<Display> QScreenDisplayService::screens() {
    std::vector<ScreenDescription> descriptions;
    const QScreen* primary = QGuiApplication::primaryScreen();
    // `builtIn` stays none, so the mapping decides the panel from the connector name. The geometry
    // is Qt's, in device-independent pixels, and the primary screen is recognised by pointer.
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect geometry = screen->geometry();
        descriptions.push_back(ScreenDescription{
            screen->name().toStdString(), static_cast<double>(geometry.x()),
            static_cast<double>(geometry.y()), static_cast<double>(geometry.width()),
            static_cast<double>(geometry.height()), screen->devicePixelRatio(), screen == primary, std::nullopt});
    }
    return mapScreensToDisplays(descriptions, currentNotchHeights(sources_),
                                namedPanelConnector());
}

NotchHeights currentNotchHeights(const NotchSources& sources) {
    NotchHeights notch;
    notch.builtInPanel = detectBuiltInNotchHeight(sources);
    const QByteArray override = qgetenv(notchHeightOverrideVariable);
    // An unset or empty variable leaves the override none; unparsable text also gives none through
    // the parser.
    if (!override.isEmpty()) {
        notch.override =
            parseNotchHeightOverride(std::string_view(override.constData(), override.size()));
    }
    return notch;
}

std::string namedPanelConnector() {
    return qEnvironmentVariable(panelConnectorVariable).trimmed().toStdString();
}

bool QScreenDisplayService::watch(Task changed) {
    QGuiApplication* application = qGuiApp;
    // With no QGuiApplication, nothing is connected and the caller learns it cannot watch.
    if (application == nullptr) {
        return false;
    }
    // A scale change shows as new geometry, a rotation as a new orientation as well.
    const auto follow = [application, changed](QScreen* screen) {
        // The application is the context object, so these connections end when it is destroyed. A
        // removed screen's connections end with the QScreen object itself.
        QObject::connect(screen, &QScreen::geometryChanged, application, changed);
        QObject::connect(screen, &QScreen::orientationChanged, application, changed);
        QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, application, changed);
        QObject::connect(screen, &QScreen::physicalDotsPerInchChanged, application, changed);
    };
    for (QScreen* screen : QGuiApplication::screens()) {
        follow(screen);
    }
    QObject::connect(application, &QGuiApplication::screenAdded, application,
                     [follow, changed](QScreen* screen) {
                         follow(screen);
                         changed();
                     });
    QObject::connect(application, &QGuiApplication::screenRemoved, application, changed);
    QObject::connect(application, &QGuiApplication::primaryScreenChanged, application, changed);
    return true;
}

}  // namespace quillhaven
